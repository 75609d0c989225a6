#pragma once

#include "Scan.h"

#include <cstddef>

namespace Corvane {

// A scan's floats with what every window and range over them starts from: how many are finite,
// and the lowest and highest of those, found once, in one pass on two cores. NaN and the
// infinities are not values. The floats are not copied: they must outlive this.
class FiniteValues {
public:
    FiniteValues(const float* values, std::size_t count);
    // The scan's image's values.
    static FiniteValues Of(const Scan& scan);

    const float* Data() const { return m_values; }
    std::size_t Size() const { return m_size; }
    std::size_t Count() const { return m_count; }
    // Infinity and minus infinity when Count() is 0.
    double Low() const { return m_low; }
    double High() const { return m_high; }
    // Whether every finite value is a whole number of magnitude below 2^24 (up to which floats hold
    // every whole number).
    bool Whole() const { return m_whole; }

private:
    const float* m_values;
    std::size_t m_size;
    std::size_t m_count;
    double m_low;
    double m_high;
    bool m_whole;
};

} // namespace Corvane
