#pragma once

#include <array>
#include <cstdint>

namespace Corvane {

// Which densities can show under a transfer-function table, as running counts, so that "can any
// density from low to high show?" is one subtraction: Count(high + 1) - Count(low) > 0.
// The table is sampled with linear filtering, so a density shows when its own entry or either
// neighbour has non-zero alpha.
class VisibleDensityCounts {
public:
    static constexpr int Entries = 256;
    static constexpr int Counts = Entries + 1;

    VisibleDensityCounts();

    // table: Entries RGBA entries. Reads only alpha; allocates nothing.
    void Update(const float* table);
    // Values()[k]: how many densities below k can show, k = 0..Entries.
    const std::array<std::uint16_t, Counts>& Values() const { return m_counts; }

private:
    std::array<std::uint16_t, Counts> m_counts;
};

} // namespace Corvane
