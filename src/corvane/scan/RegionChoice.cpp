/*
 * Translates a crop box on the shown volume into voxels of a pyramid level and picks the level to
 * load. For tries the levels in order, letting BoxAt find the voxels of each, and keeps the first
 * whose box fits. Region and Placement then describe the chosen box, as a geometry of its own and
 * as a position within the shown grid.
 */
#include "RegionChoice.h"

#include "LevelChoice.h"
#include "ViewerGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// The level's continuous index of a physical point (voxel centres at whole numbers); the level's
// axes are at right angles.
VolumeGeometry::Vector IndexOf(const VolumeGeometry& level, const VolumeGeometry::Vector& point) {
    VolumeGeometry::Vector index{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The dot product of the offset with an axis is the distance along it, provided the axis
        // has unit length; dividing by the spacing turns it into voxels.
        double along = 0.0;
        for (std::size_t component = 0; component < 3; ++component) {
            along += (point[component] - level.origin[component]) * level.axes[axis][component];
        }
        index[axis] = along / level.spacing[axis];
    }
    return index;
}

} // namespace

RegionChoice::RegionChoice(std::size_t level, const ZarrArray::Box& box)
    : m_level(level), m_box(box) {}

ZarrArray::Box RegionChoice::BoxAt(const VolumeGeometry& level, const VolumeGeometry& shownGrid,
                                   const Fractions& low, const Fractions& high) {
    // All eight corners are mapped and their extremes kept, since the level's axes may be swapped
    // or reversed against the grid's, and a low corner can land at a high index.
    VolumeGeometry::Vector lowest{};
    VolumeGeometry::Vector highest{};
    lowest.fill(std::numeric_limits<double>::infinity());
    highest.fill(-std::numeric_limits<double>::infinity());
    // The box's corners: fraction 0 is the outer face of the grid's first voxel, 1 of its last.
    for (int corner = 0; corner < 8; ++corner) {
        VolumeGeometry::Vector gridIndex{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Bit number axis of corner chooses the side: corner 5, binary 101, is high along axes
            // 0 and 2 and low along axis 1.
            const double fraction = (corner >> axis) & 1 ? high[axis] : low[axis];
            // Voxel centres are whole numbers, so along 100 voxels fraction 0 is index -0.5, 0.5
            // is 49.5 and 1 is 99.5.
            gridIndex[axis] = fraction * static_cast<double>(shownGrid.size[axis]) - 0.5;
        }
        const VolumeGeometry::Vector index = IndexOf(level, shownGrid.PhysicalPoint(gridIndex));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], index[axis]);
            highest[axis] = std::max(highest[axis], index[axis]);
        }
    }
    // Voxel i spans i - 1/2 to i + 1/2; the margin keeps a face on a voxel boundary from taking
    // the voxel beyond it for rounding.
    const double margin = 1.0e-6;
    ZarrArray::Box box;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double last = static_cast<double>(level.size[axis]) - 1.0;
        // Faces at 9.5 and 19.5 give voxels 10 to 19, so start 10 and size 10; voxels 9 and 20
        // only touch the box.
        const double first = std::clamp(std::floor(lowest[axis] + 0.5 + margin), 0.0, last);
        // Never below first, so even a box without thickness, or one outside the level, yields one
        // voxel.
        const double end = std::clamp(std::ceil(highest[axis] - 0.5 - margin), first, last);
        box.start[axis] = static_cast<std::size_t>(first);
        box.size[axis] = static_cast<std::size_t>(end - first) + 1;
    }
    return box;
}

VolumeGeometry RegionChoice::Region(const VolumeGeometry& level, const ZarrArray::Box& box) {
    VolumeGeometry region = level;
    region.size = box.size;
    // The origin is the centre of the first voxel, so it moves to that of the box's first voxel;
    // spacing and axes stay the level's.
    region.origin =
        level.PhysicalPoint({static_cast<double>(box.start[0]), static_cast<double>(box.start[1]),
                             static_cast<double>(box.start[2])});
    return region;
}

std::array<RegionChoice::Fractions, 2> RegionChoice::Placement(const VolumeGeometry& grid,
                                                               const VolumeGeometry& shownGrid) {
    const auto [low, high] = ViewerGrid::ExtentAlongAxes(grid);
    const auto [shownLow, shownHigh] = ViewerGrid::ExtentAlongAxes(shownGrid);
    std::array<Fractions, 2> placement{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The shown grid needs an extent above zero along each axis. If it runs from 0 to 200, a
        // grid from 50 to 100 is placed at 0.25 to 0.5.
        const double extent = shownHigh[axis] - shownLow[axis];
        placement[0][axis] = (low[axis] - shownLow[axis]) / extent;
        placement[1][axis] = (high[axis] - shownLow[axis]) / extent;
    }
    return placement;
}

std::optional<RegionChoice> RegionChoice::For(const std::vector<VolumeGeometry>& levels,
                                              const VolumeGeometry& shownGrid, const Fractions& low,
                                              const Fractions& high, std::size_t budgetBytes,
                                              const VolumeLimits& limits,
                                              std::size_t textureBytesPerVoxel,
                                              std::size_t codeBytesPerVoxel) {
    // Finest first, so the first level that passes both tests is the most detailed one possible.
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const ZarrArray::Box box = BoxAt(levels[level], shownGrid, low, high);
        // The shown grid's size enters the byte count because that volume stays in memory during
        // the load. A need exactly equal to the budget still passes.
        if (LevelChoice::WithinRenderer(box.size, limits) &&
            LevelChoice::BytesWhileLoading(box.size, shownGrid.size, textureBytesPerVoxel,
                                           codeBytesPerVoxel) <= budgetBytes) {
            return RegionChoice(level, box);
        }
    }
    return std::nullopt;
}

} // namespace Corvane
