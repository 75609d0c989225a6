#pragma once

#include "VolumeGeometry.h"

#include "corvane/volume/Volume.h"

#include <array>
#include <cstddef>

namespace Corvane {

// The viewer's volume: 128 x 256 x 256 voxels, x fastest, drawn on a unit cube. x runs toward the
// patient's right, y toward the back and z toward the feet, so the first picture shows the face
// with the patient's right on the viewer's left and the top of the head in slice 0. On the cube a
// voxel is twice as wide along x as along y and z, so the grid's spacing is L/128 along x and L/256
// along y and z for a cube of edge L.
class ViewerGrid {
public:
    static constexpr std::array<std::size_t, 3> Size = {
        static_cast<std::size_t>(Volume::DefaultSize[0]),
        static_cast<std::size_t>(Volume::DefaultSize[1]),
        static_cast<std::size_t>(Volume::DefaultSize[2])};
    static constexpr std::size_t VoxelCount = Volume::DefaultVoxelCount;

    // The grid's axes in LPS.
    static std::array<VolumeGeometry::Vector, 3> Axes();
    // The grid that holds the whole source box (voxels included to their outer faces): the cube's
    // edge is the source's longest extent along the grid's axes, and the source sits in the middle.
    static VolumeGeometry Enclosing(const VolumeGeometry& source);
    // The source box (voxels included to their outer faces) along the grid's axes: the lowest and
    // the highest coordinate of its corners on each axis.
    static std::array<VolumeGeometry::Vector, 2> ExtentAlongAxes(const VolumeGeometry& source);
    // The Gaussian sigma, in millimetres along each source axis, that keeps detail finer than the
    // grid's sampling from aliasing: half of (grid spacing along that axis / source spacing - 1)
    // source voxels, zero where the grid samples as finely as the source or finer.
    static VolumeGeometry::Vector AntiAliasingSigmas(const VolumeGeometry& source,
                                                     const VolumeGeometry& grid);
};

} // namespace Corvane
