#pragma once

#include "BenchOptions.h"
#include "BenchVolume.h"
#include "OrbitedCamera.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/VisibleDensityRuns.h"
#include "corvane/scene/Scene.h"

#include <array>
#include <cstdint>

namespace Corvane {

// The least work an exact empty-space skipper over 2 x 2 x 2-voxel cells must do for a frame,
// counted on the CPU: the shader's rays, step, per-pixel start offsets and early termination, and
// only the samples whose cell's density range (the range texture's finest level, which covers
// every trilinear sample inside the cell) meets what the table lets show. Priced at the naive
// shader's own rate, which takes a fixed number of samples on every pixel of the proxy cube, it
// gives the frame time such a skipper would take if its samples cost what naive ones do.
class CellFloor {
public:
    struct Count {
        std::int64_t coveredPixels = 0;
        std::int64_t cellSamples = 0;
        // The same samples as a rasteriser running the pixels of each group of GroupWidth x
        // GroupHeight in lock step pays for them: every pixel of a group as many as its longest.
        std::int64_t lockStepSamples = 0;
    };

    // llvmpipe shades eight pixels at once on 256-bit vectors: two 2 x 2 quads side by side.
    static constexpr int GroupWidth = 4;
    static constexpr int GroupHeight = 2;

    // table: the 256 RGBA entries the frame is drawn with.
    CellFloor(const BenchVolume& volume, const DensityRangeLevels& levels, const float* table);

    Count CountFrame(const PictureSize& size, const OrbitedCamera& camera,
                     const Scene& scene) const;

    // Samples the naive shader takes on each pixel of the proxy cube.
    static constexpr int NaiveSamplesPerPixel = 1000;

private:
    struct Ray {
        std::array<double, 3> origin;
        std::array<double, 3> direction;
    };

    std::int64_t CountRay(const Ray& ray, float offset, float step, int steps) const;
    bool CellMayShow(const std::array<double, 3>& point) const;
    double Density(const std::array<double, 3>& point) const;
    double Opacity(double density) const;

    const BenchVolume& m_volume;
    const DensityRangeLevels& m_levels;
    const float* m_table;
    VisibleDensityRuns m_visibleRuns;
};

} // namespace Corvane
