#pragma once

#include "Scan.h"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace Corvane {

// A scan's values with what every window and range over them starts from: how many are finite,
// and the lowest and highest of those, found once, in one pass on two cores. NaN and the
// infinities are not values. The values are not copied: they must outlive this.
class FiniteValues {
public:
    // Floats, or whole numbers in the scan's own type.
    template <typename Value> FiniteValues(const Value* values, std::size_t count);
    // The scan's values.
    static FiniteValues Of(const Scan& scan);

    std::size_t Size() const { return m_size; }
    std::size_t Count() const { return m_count; }
    // Infinity and minus infinity when Count() is 0.
    double Low() const { return m_low; }
    double High() const { return m_high; }
    // Whether every finite value is a whole number of magnitude below 2^24 (up to which floats hold
    // every whole number).
    bool Whole() const { return m_whole; }

    // visitor(values, Size()) with the values in their own type.
    template <typename Visitor> decltype(auto) Visit(Visitor&& visitor) const {
        return std::visit(
            [&](const auto* values) -> decltype(auto) { return visitor(values, m_size); },
            m_values);
    }

private:
    std::variant<const float*, const std::uint8_t*, const std::int16_t*, const std::uint16_t*>
        m_values;
    std::size_t m_size;
    std::size_t m_count;
    double m_low;
    double m_high;
    bool m_whole;
};

} // namespace Corvane
