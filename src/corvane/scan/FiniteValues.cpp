/*
 * Scans a buffer once for its finite values and keeps their count, range and whether they are all
 * whole. The constructor has TwoCores split the buffer, lets SpanOf summarise each part, and
 * merges the two summaries into the members.
 */
#include "FiniteValues.h"

#include "TwoCores.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Beyond 2^24 floats hold only even numbers; below it a value converts to int exactly.
const float WholeFloats = 16777216.0f;

// The limits start reversed, so the first finite value replaces both and a span without any leaves
// the other unchanged when merged.
struct Span {
    std::size_t count = 0;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    bool whole = true;
};

// Without a call per value: a value is finite when it minus itself is zero.
template <typename Value> Span SpanOf(const Value* values, std::size_t count) {
    Span span;
    for (std::size_t index = 0; index < count; ++index) {
        const float value = values[index];
        // Infinity minus itself is NaN, as is NaN minus itself, and NaN equals nothing. This
        // relies on IEEE arithmetic and fails if the compiler may assume finite math.
        if (value - value == 0.0f) {
            ++span.count;
            span.low = value < span.low ? value : span.low;
            span.high = value > span.high ? value : span.high;
            // The magnitude is tested before the cast, which is undefined for a float outside
            // int's range. 2.5 becomes 2, differs, and clears the flag for good.
            span.whole = span.whole && std::abs(value) < WholeFloats &&
                         static_cast<float>(static_cast<int>(value)) == value;
        }
    }
    return span;
}

} // namespace

template <typename Value>
FiniteValues::FiniteValues(const Value* values, std::size_t count)
    : m_values(values), m_size(count) {
    // Each thread writes its own element, so no lock is needed.
    Span halves[2];
    TwoCores::Split(count, [&](std::size_t first, std::size_t end, bool callingThread) {
        halves[callingThread ? 0 : 1] = SpanOf(values + first, end - first);
    });
    m_count = halves[0].count + halves[1].count;
    m_low = std::min(halves[0].low, halves[1].low);
    m_high = std::max(halves[0].high, halves[1].high);
    m_whole = halves[0].whole && halves[1].whole;
}

// The constructor's body is visible only here, so each type in the header's variant needs its
// line.
template FiniteValues::FiniteValues(const float*, std::size_t);
template FiniteValues::FiniteValues(const std::uint8_t*, std::size_t);
template FiniteValues::FiniteValues(const std::int16_t*, std::size_t);
template FiniteValues::FiniteValues(const std::uint16_t*, std::size_t);

// Pairs the buffer's start with the pixel count of the largest region, so the image must be wholly
// in memory.
FiniteValues FiniteValues::Of(const Scan& scan) {
    return scan.voxels.Visit([](const auto& image) {
        return FiniteValues(image.GetBufferPointer(),
                            image.GetLargestPossibleRegion().GetNumberOfPixels());
    });
}

} // namespace Corvane
