#include "FiniteValues.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace Corvane {

namespace {

// Beyond 2^24 floats hold only even numbers; below it a value converts to int exactly.
const float WholeFloats = 16777216.0f;

struct Span {
    std::size_t count = 0;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    bool whole = true;
};

// In floats, without a call per value: a value is finite when it minus itself is zero.
Span SpanOf(const float* values, std::size_t count) {
    Span span;
    for (std::size_t index = 0; index < count; ++index) {
        const float value = values[index];
        if (value - value == 0.0f) {
            ++span.count;
            span.low = value < span.low ? value : span.low;
            span.high = value > span.high ? value : span.high;
            span.whole = span.whole && std::abs(value) < WholeFloats &&
                         static_cast<float>(static_cast<int>(value)) == value;
        }
    }
    return span;
}

} // namespace

FiniteValues::FiniteValues(const float* values, std::size_t count)
    : m_values(values), m_size(count) {
    const std::size_t middle = count / 2;
    std::future<Span> secondHalf =
        std::async(std::launch::async, SpanOf, values + middle, count - middle);
    const Span first = SpanOf(values, middle);
    const Span second = secondHalf.get();
    m_count = first.count + second.count;
    m_low = std::min(first.low, second.low);
    m_high = std::max(first.high, second.high);
    m_whole = first.whole && second.whole;
}

FiniteValues FiniteValues::Of(const Scan& scan) {
    return FiniteValues(scan.image->GetBufferPointer(),
                        scan.image->GetLargestPossibleRegion().GetNumberOfPixels());
}

} // namespace Corvane
