#pragma once

#include <array>

namespace Corvane {

// The densities that can show under a transfer-function table, as two runs of densities, each
// from its first to its last. The table is sampled with linear filtering, so a density shows when
// its own entry or either neighbour has non-zero alpha. A third and later run are merged into the
// second, which only makes the second cover densities that cannot show: a wrong "shows" costs
// time, a wrong "cannot show" would change the picture. The viewer's tables have at most two runs
// (the ramp, and what the ramp left above the window).
class VisibleDensityRuns {
public:
    static constexpr int Densities = 256;

    VisibleDensityRuns();

    // table: Densities RGBA entries. Reads only alpha; allocates nothing.
    void Update(const float* table);
    // table: entries RGBA entries, a whole multiple of Densities; density d stands for the
    // entries from d * entries / Densities on (the bins of DensityRangeLevels), and shows when
    // one of them, or the entry on either side of them, has non-zero alpha.
    void Update(const float* table, int entries);
    // first and last density of the first run, then of the second; a run that is not there is
    // (Densities, -1), which no density reaches.
    const std::array<float, 4>& Runs() const { return m_runs; }
    // Whether some density from low to high may show.
    bool Visible(int low, int high) const;

private:
    std::array<float, 4> m_runs;
};

} // namespace Corvane
