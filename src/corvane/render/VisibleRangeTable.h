#pragma once

#include <array>
#include <cstddef>

namespace Corvane {

// Whether any density from low to high can show under a transfer-function table, for every pair
// (low, high) of densities: 255 where one can, 0 where none can. A row per low, high fastest.
// The table is sampled with linear filtering, so a density shows when its own entry or either
// neighbour has non-zero alpha.
class VisibleRangeTable {
public:
    static constexpr int Densities = 256;

    VisibleRangeTable();

    // table: Densities RGBA entries. Reads only alpha; allocates nothing.
    void Update(const float* table);
    const unsigned char* Data() const { return m_visible.data(); }
    bool Visible(int low, int high) const {
        return m_visible[static_cast<std::size_t>(low) * Densities +
                         static_cast<std::size_t>(high)] != 0;
    }

private:
    std::array<unsigned char, Densities * Densities> m_visible;
};

} // namespace Corvane
