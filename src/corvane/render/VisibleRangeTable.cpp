#include "corvane/render/VisibleRangeTable.h"

namespace Corvane {

namespace {

// Any alpha other than exactly 0 (a negative one or NaN included) is treated as showing: a wrong
// "empty" would change the picture, a wrong "shows" only costs time.
bool HasAlpha(const float* table, int entry) {
    return entry >= 0 && entry < VisibleRangeTable::Densities && !(table[4 * entry + 3] == 0.0f);
}

} // namespace

VisibleRangeTable::VisibleRangeTable() : m_visible() {}

void VisibleRangeTable::Update(const float* table) {
    // The lowest density at or above each density that can show; Densities where none can.
    std::array<int, Densities + 1> nextVisible;
    nextVisible[Densities] = Densities;
    for (int density = Densities - 1; density >= 0; --density) {
        const bool shows = HasAlpha(table, density - 1) || HasAlpha(table, density) ||
                           HasAlpha(table, density + 1);
        nextVisible[static_cast<std::size_t>(density)] =
            shows ? density : nextVisible[static_cast<std::size_t>(density) + 1];
    }
    unsigned char* cell = m_visible.data();
    for (int low = 0; low < Densities; ++low) {
        const int firstVisible = nextVisible[static_cast<std::size_t>(low)];
        for (int high = 0; high < Densities; ++high) {
            *cell++ = high >= firstVisible ? 255 : 0;
        }
    }
}

} // namespace Corvane
