/*
 * Reduces a transfer-function table to two runs of densities that can show. Update rebuilds the
 * runs in one ascending scan, and Visible tests a density interval against them.
 */
#include "corvane/render/VisibleDensityRuns.h"

#include <cstddef>

namespace Corvane {

namespace {

// Any alpha other than exactly 0 (a negative one or NaN included) is treated as showing.
bool HasAlpha(const float* table, int entries, int entry) {
    return entry >= 0 && entry < entries && !(table[4 * entry + 3] == 0.0f);
}

bool Shows(const float* table, int entries, int density) {
    const int perDensity = entries / VisibleDensityRuns::Densities;
    const int first = density * perDensity;
    // Includes one entry on either side for linear filtering: with 1024 entries, density 10 owns
    // 40 to 43 and 39 to 44 are checked.
    for (int entry = first - 1; entry <= first + perDensity; ++entry) {
        if (HasAlpha(table, entries, entry)) {
            return true;
        }
    }
    return false;
}

const float NoDensity = static_cast<float>(VisibleDensityRuns::Densities);

} // namespace

VisibleDensityRuns::VisibleDensityRuns() : m_runs{NoDensity, -1.0f, NoDensity, -1.0f} {}

void VisibleDensityRuns::Update(const float* table) {
    Update(table, Densities);
}

void VisibleDensityRuns::Update(const float* table, int entries) {
    m_runs = {NoDensity, -1.0f, NoDensity, -1.0f};
    int runs = 0;
    bool inRun = false;
    for (int density = 0; density < Densities; ++density) {
        const bool shows = Shows(table, entries, density);
        // A third run opens no new slot, so its densities extend the second: 10-20, 50-60 and
        // 90-95 become 10-20 and 50-95.
        if (shows && !inRun && runs < 2) {
            m_runs[static_cast<std::size_t>(2 * runs)] = static_cast<float>(density);
            ++runs;
        }
        if (shows) {
            // The first showing density has opened a run above, so runs is at least 1 and the
            // index is valid.
            m_runs[static_cast<std::size_t>(2 * runs - 1)] = static_cast<float>(density);
        }
        inRun = shows;
    }
}

bool VisibleDensityRuns::Visible(int low, int high) const {
    for (std::size_t run = 0; run < 2; ++run) {
        // Two intervals overlap when each starts no later than the other ends.
        if (static_cast<float>(high) >= m_runs[2 * run] &&
            static_cast<float>(low) <= m_runs[2 * run + 1]) {
            return true;
        }
    }
    return false;
}

} // namespace Corvane
