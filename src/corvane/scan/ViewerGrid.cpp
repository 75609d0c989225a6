/*
 * Places the viewer's fixed-size grid around a scan and works out how much the scan must be
 * blurred before it is sampled on that grid. The scan's box is measured along the grid's axes, and
 * the longest extent sets the cube's edge and with it the spacing. The blur depends on that
 * spacing, so the grid comes first and the sigmas after it.
 */
#include "ViewerGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

double Dot(const VolumeGeometry::Vector& a, const VolumeGeometry::Vector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

std::array<VolumeGeometry::Vector, 3> ViewerGrid::Axes() {
    return {{{-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, -1.0}}};
}

std::array<VolumeGeometry::Vector, 2> ViewerGrid::ExtentAlongAxes(const VolumeGeometry& source) {
    const std::array<VolumeGeometry::Vector, 3> gridAxes = Axes();
    VolumeGeometry::Vector lowest;
    VolumeGeometry::Vector highest;
    lowest.fill(std::numeric_limits<double>::infinity());
    highest.fill(-std::numeric_limits<double>::infinity());
    // Each bit of corner chooses the near or far face on one axis: corner 5, binary 101, is far on
    // x and z and near on y. Indices name voxel centres, so 4 voxels reach from -0.5 to 3.5.
    for (int corner = 0; corner < 8; ++corner) {
        VolumeGeometry::Vector index;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const bool far = (corner >> axis & 1) != 0;
            index[axis] = far ? static_cast<double>(source.size[axis]) - 0.5 : -0.5;
        }
        const VolumeGeometry::Vector point = source.PhysicalPoint(index);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], Dot(point, gridAxes[axis]));
            highest[axis] = std::max(highest[axis], Dot(point, gridAxes[axis]));
        }
    }
    return {lowest, highest};
}

VolumeGeometry ViewerGrid::Enclosing(const VolumeGeometry& source) {
    const std::array<VolumeGeometry::Vector, 3> gridAxes = Axes();
    const auto [lowest, highest] = ExtentAlongAxes(source);
    double edge = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        edge = std::max(edge, highest[axis] - lowest[axis]);
    }
    VolumeGeometry grid;
    grid.size = Size;
    grid.axes = gridAxes;
    grid.origin = {0.0, 0.0, 0.0};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Extents of 200, 200 and 256 mm give an edge of 256 and spacings of 2, 1 and 1 mm.
        // Centred on 0, the first x voxel lies at -0.5 * 127 * 2 = -127, its outer face at -128.
        // That axis points to -x, so the origin's x becomes +127.
        grid.spacing[axis] = edge / static_cast<double>(Size[axis]);
        const double centre = 0.5 * (lowest[axis] + highest[axis]);
        const double firstVoxel =
            centre - 0.5 * static_cast<double>(Size[axis] - 1) * grid.spacing[axis];
        for (std::size_t component = 0; component < 3; ++component) {
            grid.origin[component] += firstVoxel * gridAxes[axis][component];
        }
    }
    return grid;
}

VolumeGeometry::Vector ViewerGrid::AntiAliasingSigmas(const VolumeGeometry& source,
                                                      const VolumeGeometry& grid) {
    VolumeGeometry::Vector sigmas{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The grid's sampling distance along this source axis, mixing the grid's spacings by how
        // much of each grid axis the source axis follows.
        double squared = 0.0;
        for (std::size_t gridAxis = 0; gridAxis < 3; ++gridAxis) {
            const double share = Dot(source.axes[axis], grid.axes[gridAxis]);
            squared += share * share * grid.spacing[gridAxis] * grid.spacing[gridAxis];
        }
        const double shrink = std::sqrt(squared) / source.spacing[axis];
        // A source spacing of 0.5 mm under a grid spacing of 2 mm shrinks by 4, giving 1.5 voxels
        // or 0.75 mm. The maximum keeps a grid finer than the source from yielding a negative
        // sigma.
        sigmas[axis] = std::max(0.0, 0.5 * (shrink - 1.0)) * source.spacing[axis];
    }
    return sigmas;
}

} // namespace Corvane
