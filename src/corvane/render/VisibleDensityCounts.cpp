#include "corvane/render/VisibleDensityCounts.h"

namespace Corvane {

namespace {

// Any alpha other than exactly 0 (a negative one or NaN included) is treated as showing: a wrong
// "empty" would change the picture, a wrong "shows" only costs time.
bool HasAlpha(const float* table, int entry) {
    return entry >= 0 && entry < VisibleDensityCounts::Entries && !(table[4 * entry + 3] == 0.0f);
}

} // namespace

VisibleDensityCounts::VisibleDensityCounts() : m_counts() {}

void VisibleDensityCounts::Update(const float* table) {
    std::uint16_t count = 0;
    m_counts[0] = 0;
    for (int density = 0; density < Entries; ++density) {
        const bool shows = HasAlpha(table, density - 1) || HasAlpha(table, density) ||
                           HasAlpha(table, density + 1);
        count = static_cast<std::uint16_t>(count + (shows ? 1 : 0));
        m_counts[static_cast<std::size_t>(density) + 1] = count;
    }
}

} // namespace Corvane
