#include "corvane/render/OccupiedBricks.h"

#include <algorithm>
#include <limits>

namespace Corvane {

namespace {

int BricksAlong(int cells, int cellsPerBrick) {
    return (cells + cellsPerBrick - 1) / cellsPerBrick;
}

} // namespace

OccupiedBricks::OccupiedBricks(const DensityRangeLevels& levels, int cellsPerBrick)
    : m_brickVoxels(levels.GetLayout().cellVoxels * cellsPerBrick),
      m_bricks{{BricksAlong(levels.CellsX(), cellsPerBrick),
                BricksAlong(levels.CellsY(), cellsPerBrick),
                BricksAlong(levels.CellsZ(), cellsPerBrick)}},
      m_runs{}, m_classified(false), m_facesMin{}, m_facesMax{} {
    const std::size_t bricks = static_cast<std::size_t>(m_bricks[0]) *
                               static_cast<std::size_t>(m_bricks[1]) *
                               static_cast<std::size_t>(m_bricks[2]);
    m_lowest.assign(bricks, 255);
    m_highest.assign(bricks, 0);
    m_shows.assign(bricks, 0);
    for (int z = 0; z < levels.CellsZ(); ++z) {
        for (int y = 0; y < levels.CellsY(); ++y) {
            for (int x = 0; x < levels.CellsX(); ++x) {
                const std::array<int, 2> range = levels.Range(0, x, y, z);
                const std::size_t brick =
                    Index(x / cellsPerBrick, y / cellsPerBrick, z / cellsPerBrick);
                m_lowest[brick] = std::min(m_lowest[brick], static_cast<unsigned char>(range[0]));
                m_highest[brick] = std::max(m_highest[brick], static_cast<unsigned char>(range[1]));
            }
        }
    }
}

std::size_t OccupiedBricks::Index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z) * static_cast<std::size_t>(m_bricks[1]) +
            static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(m_bricks[0]) +
           static_cast<std::size_t>(x);
}

std::array<int, 2> OccupiedBricks::Range(int x, int y, int z) const {
    const std::size_t brick = Index(x, y, z);
    return {m_lowest[brick], m_highest[brick]};
}

bool OccupiedBricks::Shows(int x, int y, int z) const {
    return m_shows[Index(x, y, z)] != 0;
}

int OccupiedBricks::FaceCount() const {
    return static_cast<int>(m_faces.size() / (CornersPerFace * FloatsPerCorner));
}

bool OccupiedBricks::Update(const VisibleDensityRuns& runs) {
    if (m_classified && runs.Runs() == m_runs) {
        return false;
    }
    m_runs = runs.Runs();
    m_classified = true;
    for (std::size_t brick = 0; brick < m_shows.size(); ++brick) {
        m_shows[brick] = runs.Visible(m_lowest[brick], m_highest[brick]) ? 1 : 0;
    }
    BuildFaces();
    return true;
}

bool OccupiedBricks::InsideAndShows(const std::array<int, 3>& brick) const {
    for (std::size_t axis = 0; axis < brick.size(); ++axis) {
        if (brick[axis] < 0 || brick[axis] >= m_bricks[axis]) {
            return false;
        }
    }
    return Shows(brick[0], brick[1], brick[2]);
}

void OccupiedBricks::BuildFaces() {
    m_faces.clear();
    const float far = std::numeric_limits<float>::max();
    m_facesMin = {far, far, far};
    m_facesMax = {-far, -far, -far};
    std::array<int, 3> brick{};
    for (brick[2] = 0; brick[2] < m_bricks[2]; ++brick[2]) {
        for (brick[1] = 0; brick[1] < m_bricks[1]; ++brick[1]) {
            for (brick[0] = 0; brick[0] < m_bricks[0]; ++brick[0]) {
                if (!Shows(brick[0], brick[1], brick[2])) {
                    continue;
                }
                for (int axis = 0; axis < 3; ++axis) {
                    for (const int side : {-1, 1}) {
                        std::array<int, 3> neighbour = brick;
                        neighbour[static_cast<std::size_t>(axis)] += side;
                        if (!InsideAndShows(neighbour)) {
                            AddFace(brick, axis, side);
                        }
                    }
                }
            }
        }
    }
}

// Pushed out by the margin and widened by it on both sides, faces of neighbouring bricks overlap
// and those at a convex edge meet on it, so that they leave no gap around the grown bricks.
void OccupiedBricks::AddFace(const std::array<int, 3>& brick, int axis, int side) {
    const std::size_t normal = static_cast<std::size_t>(axis);
    const std::size_t across1 = (normal + 1) % 3;
    const std::size_t across2 = (normal + 2) % 3;
    std::array<float, 3> low{};
    std::array<float, 3> high{};
    for (std::size_t a = 0; a < 3; ++a) {
        low[a] = static_cast<float>(m_brickVoxels * brick[a] - 1) - FaceMargin;
        high[a] = static_cast<float>(m_brickVoxels * (brick[a] + 1) - 1) + FaceMargin;
    }
    std::array<float, 3> corner{};
    corner[normal] = side > 0 ? high[normal] : low[normal];
    const float across1Corners[CornersPerFace] = {low[across1], high[across1], high[across1],
                                                  low[across1]};
    const float across2Corners[CornersPerFace] = {low[across2], low[across2], high[across2],
                                                  high[across2]};
    for (int at = 0; at < CornersPerFace; ++at) {
        corner[across1] = across1Corners[at];
        corner[across2] = across2Corners[at];
        AddCorner(corner);
    }
}

void OccupiedBricks::AddCorner(const std::array<float, 3>& corner) {
    for (std::size_t axis = 0; axis < corner.size(); ++axis) {
        m_faces.push_back(corner[axis]);
        m_facesMin[axis] = std::min(m_facesMin[axis], corner[axis]);
        m_facesMax[axis] = std::max(m_facesMax[axis], corner[axis]);
    }
}

} // namespace Corvane
