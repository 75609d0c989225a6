#pragma once

#include "corvane/render/DensityRangeLevels.h"

#include <array>
#include <functional>
#include <vector>

namespace Corvane {

// The volume's range cells gathered into bricks of BrickCells^3 cells, each with the lowest and
// highest density any sample inside it can take. Under a table, the faces where bricks that may
// show meet bricks that cannot (or the volume's edge) bound every sample that may show: a ray
// that crosses none of them shows the background. Faces are in texture coordinates, pushed out by
// half a voxel so that a ray grazing a brick is counted in.
class OccupiedBricks {
public:
    static constexpr int BrickCells = 4;
    // Whether some density from low to high may show.
    using Shows = std::function<bool(int low, int high)>;

    OccupiedBricks(const DensityRangeLevels& levels, int width, int height, int depth);

    int BricksX() const { return m_bricks[0]; }
    int BricksY() const { return m_bricks[1]; }
    int BricksZ() const { return m_bricks[2]; }
    // Whether the brick may show under shows.
    bool Occupied(int x, int y, int z, const Shows& shows) const;
    // Triangles (three points of three floats each) of the faces around the bricks that may show,
    // into triangles, whose memory is reused from frame to frame.
    void BoundaryFaces(const Shows& shows, std::vector<float>& triangles);
    // The texture-space box of a brick, pushed out by half a voxel: {min x, y, z, max x, y, z}.
    std::array<float, 6> Box(int x, int y, int z) const;

private:
    int Index(int x, int y, int z) const;

    std::array<int, 3> m_bricks;
    std::array<int, 3> m_voxels;
    int m_cellVoxels;
    std::vector<std::array<int, 2>> m_ranges;
    std::vector<char> m_occupied;
};

} // namespace Corvane
