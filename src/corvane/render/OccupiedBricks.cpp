/*
 * Gathers range cells into bricks and builds the surface around those that may show. The
 * constructor folds the cells' ranges into m_ranges once; BoundaryFaces then asks the shows
 * predicate about each brick, keeps the answers in m_occupied, and emits a face wherever an
 * occupied brick has no occupied neighbour. Index gives both arrays the same order, and Box
 * supplies the corners.
 */
#include "corvane/render/OccupiedBricks.h"

#include <algorithm>

namespace Corvane {

// Brick counts round up, so a last, partly filled brick still covers the remaining cells: 128
// voxels in cells of 2 give 65 cells, and (65 + 3) / 4 = 17 bricks.
OccupiedBricks::OccupiedBricks(const DensityRangeLevels& levels, int width, int height, int depth)
    : m_bricks{{(levels.CellsX() + BrickCells - 1) / BrickCells,
                (levels.CellsY() + BrickCells - 1) / BrickCells,
                (levels.CellsZ() + BrickCells - 1) / BrickCells}},
      m_voxels{{width, height, depth}}, m_cellVoxels(levels.GetLayout().cellVoxels) {
    // An empty range, lowest 256 above highest -1, so that the first cell folded in replaces both
    // ends.
    m_ranges.assign(static_cast<std::size_t>(m_bricks[0]) * m_bricks[1] * m_bricks[2],
                    {DensityRangeLevels::HighestWeight, -1});
    for (int z = 0; z < levels.CellsZ(); ++z) {
        for (int y = 0; y < levels.CellsY(); ++y) {
            for (int x = 0; x < levels.CellsX(); ++x) {
                // Level 0 has the smallest radius. A wider level would mix in cells from outside
                // the brick and make more bricks count as occupied.
                const std::array<int, 2> cell = levels.Range(0, x, y, z);
                std::array<int, 2>& brick = m_ranges[static_cast<std::size_t>(
                    Index(x / BrickCells, y / BrickCells, z / BrickCells))];
                brick[0] = std::min(brick[0], cell[0]);
                brick[1] = std::max(brick[1], cell[1]);
            }
        }
    }
}

// x runs fastest. With 17 x 33 x 33 bricks, (1, 2, 3) is at (3 * 33 + 2) * 17 + 1 = 1718.
int OccupiedBricks::Index(int x, int y, int z) const {
    return (z * m_bricks[1] + y) * m_bricks[0] + x;
}

bool OccupiedBricks::Occupied(int x, int y, int z, const Shows& shows) const {
    if (x < 0 || y < 0 || z < 0 || x >= m_bricks[0] || y >= m_bricks[1] || z >= m_bricks[2]) {
        return false;
    }
    const std::array<int, 2>& range = m_ranges[static_cast<std::size_t>(Index(x, y, z))];
    // The order test comes first, so shows is never called with an empty range.
    return range[0] <= range[1] && shows(range[0], range[1]);
}

// Cell c spans voxel coordinates [k c - 1, k c + k - 1) (voxel i's centre at i), which is texture
// coordinate (v + 0.5) / size.
std::array<float, 6> OccupiedBricks::Box(int x, int y, int z) const {
    const std::array<int, 3> brick = {x, y, z};
    std::array<float, 6> box{};
    for (int axis = 0; axis < 3; ++axis) {
        const float size = static_cast<float>(m_voxels[static_cast<std::size_t>(axis)]);
        const int firstCell = brick[static_cast<std::size_t>(axis)] * BrickCells;
        // The cell span less half a voxel. For brick 0, cells of 2 and size 128, low is -1.5 and
        // high 8 - 1 + 0.5 = 7.5, giving -1/128 to 8/128. The box is not clipped to 0..1.
        const float low = static_cast<float>(m_cellVoxels * firstCell) - 1.0f - 0.5f;
        const float high =
            static_cast<float>(m_cellVoxels * (firstCell + BrickCells)) - 1.0f + 0.5f;
        box[static_cast<std::size_t>(axis)] = (low + 0.5f) / size;
        box[static_cast<std::size_t>(axis) + 3] = (high + 0.5f) / size;
    }
    return box;
}

// Works in two passes, so that shows runs once per brick rather than again for every neighbour.
// m_occupied is scratch space kept between calls, so two calls on one object must not overlap.
void OccupiedBricks::BoundaryFaces(const Shows& shows, std::vector<float>& triangles) {
    triangles.clear();
    std::vector<char>& occupied = m_occupied;
    occupied.resize(m_ranges.size());
    for (int z = 0; z < m_bricks[2]; ++z) {
        for (int y = 0; y < m_bricks[1]; ++y) {
            for (int x = 0; x < m_bricks[0]; ++x) {
                occupied[static_cast<std::size_t>(Index(x, y, z))] = Occupied(x, y, z, shows);
            }
        }
    }
    // Positions outside the grid count as empty, which closes the surface at the volume's edge.
    const auto isOccupied = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < m_bricks[0] && y < m_bricks[1] &&
               z < m_bricks[2] && occupied[static_cast<std::size_t>(Index(x, y, z))] != 0;
    };
    for (int z = 0; z < m_bricks[2]; ++z) {
        for (int y = 0; y < m_bricks[1]; ++y) {
            for (int x = 0; x < m_bricks[0]; ++x) {
                if (!isOccupied(x, y, z)) {
                    continue;
                }
                const std::array<float, 6> box = Box(x, y, z);
                const std::array<int, 3> here = {x, y, z};
                for (int axis = 0; axis < 3; ++axis) {
                    for (int side = 0; side < 2; ++side) {
                        std::array<int, 3> neighbour = here;
                        neighbour[static_cast<std::size_t>(axis)] += side == 0 ? -1 : 1;
                        // A face between two occupied bricks lies inside the surface and is left
                        // out.
                        if (isOccupied(neighbour[0], neighbour[1], neighbour[2])) {
                            continue;
                        }
                        // The face's four corners: axis fixed, the other two across the box.
                        const int u = (axis + 1) % 3;
                        const int v = (axis + 2) % 3;
                        // Box holds the minima at 0..2 and the maxima at 3..5: axis 1 on side 1
                        // reads entry 4, the highest y.
                        const float fixed = box[static_cast<std::size_t>(axis + 3 * side)];
                        const float corners[4][2] = {
                            {box[static_cast<std::size_t>(u)], box[static_cast<std::size_t>(v)]},
                            {box[static_cast<std::size_t>(u + 3)],
                             box[static_cast<std::size_t>(v)]},
                            {box[static_cast<std::size_t>(u + 3)],
                             box[static_cast<std::size_t>(v + 3)]},
                            {box[static_cast<std::size_t>(u)],
                             box[static_cast<std::size_t>(v + 3)]}};
                        // Two triangles sharing the diagonal from corner 0 to corner 2. Both sides
                        // of a brick use the same winding, so the faces do not all turn outwards
                        // and must be drawn without culling.
                        for (const int corner : {0, 1, 2, 0, 2, 3}) {
                            float point[3] = {0.0f, 0.0f, 0.0f};
                            point[axis] = fixed;
                            point[u] = corners[corner][0];
                            point[v] = corners[corner][1];
                            triangles.insert(triangles.end(), point, point + 3);
                        }
                    }
                }
            }
        }
    }
}

} // namespace Corvane
