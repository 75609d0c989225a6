#pragma once

#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/VisibleDensityRuns.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Corvane {

// Bricks of cellsPerBrick^3 range cells, and which of them the current table lets show, as the
// surface that bounds them: the renderer rasterises it to find, per pixel, where a ray may first
// and last meet anything visible. A brick takes the union of its cells' own ranges (the finest
// level), so with k = cellVoxels and m = cellsPerBrick, brick b spans voxel-space coordinates
// [kmb - 1, kmb + km - 1) along each axis and a sample inside it blends only voxels whose densities
// lie in its range. A brick shows when its range meets the visible runs, the test the shader puts
// to a cell's levels.
class OccupiedBricks {
public:
    // How far, in voxels, each face is pushed out from its brick and widened on its sides. Rays
    // take the faces' depths from a rasterisation whose rounding may put a pixel's ray a hair off
    // the shader's own; samples within this of a brick that shows are never left out.
    static constexpr float FaceMargin = 0.5f;
    static constexpr int FloatsPerCorner = 3;
    static constexpr int CornersPerFace = 4;

    OccupiedBricks(const DensityRangeLevels& levels, int cellsPerBrick);

    int BricksX() const { return m_bricks[0]; }
    int BricksY() const { return m_bricks[1]; }
    int BricksZ() const { return m_bricks[2]; }
    int BrickVoxels() const { return m_brickVoxels; }
    // {lowest, highest} density of a brick.
    std::array<int, 2> Range(int x, int y, int z) const;

    // Classifies the bricks under the table's runs and rebuilds the faces when the runs changed
    // since the last call; returns whether it did.
    bool Update(const VisibleDensityRuns& runs);
    bool Shows(int x, int y, int z) const;
    // The faces between a brick that shows and one that does not or the outside, pushed out and
    // widened by FaceMargin, as CornersPerFace corners of FloatsPerCorner voxel-space coordinates
    // each, corners in order around the face. Together they enclose every point within FaceMargin
    // of a brick that shows, so a ray from outside them meets one before it gets there.
    const std::vector<float>& Faces() const { return m_faces; }
    int FaceCount() const;
    // The box around all faces, in voxel space; meaningless when there are none.
    const std::array<float, 3>& FacesMin() const { return m_facesMin; }
    const std::array<float, 3>& FacesMax() const { return m_facesMax; }

private:
    std::size_t Index(int x, int y, int z) const;
    bool InsideAndShows(const std::array<int, 3>& brick) const;
    void BuildFaces();
    void AddFace(const std::array<int, 3>& brick, int axis, int side);
    void AddCorner(const std::array<float, 3>& corner);

    int m_brickVoxels;
    std::array<int, 3> m_bricks;
    std::vector<unsigned char> m_lowest;
    std::vector<unsigned char> m_highest;
    std::vector<unsigned char> m_shows;
    std::array<float, 4> m_runs;
    bool m_classified;
    std::vector<float> m_faces;
    std::array<float, 3> m_facesMin;
    std::array<float, 3> m_facesMax;
};

} // namespace Corvane
