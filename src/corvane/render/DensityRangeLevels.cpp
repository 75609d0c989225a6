#include "corvane/render/DensityRangeLevels.h"

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

// Lowest and highest densities of a grid, x fastest.
struct RangeGrid {
    int sizeX;
    int sizeY;
    int sizeZ;
    std::vector<unsigned char> lowest;
    std::vector<unsigned char> highest;

    RangeGrid(int x, int y, int z)
        : sizeX(x), sizeY(y), sizeZ(z),
          lowest(static_cast<std::size_t>(x) * static_cast<std::size_t>(y) *
                     static_cast<std::size_t>(z),
                 255),
          highest(lowest.size(), 0) {}

    int Size(int axis) const { return axis == 0 ? sizeX : axis == 1 ? sizeY : sizeZ; }
};

// Calls visit(first, stride) for every line of the grid along axis: its entries lie at first,
// first + stride, ... in the grid's arrays.
template <typename Visit> void ForEachLine(int sizeX, int sizeY, int sizeZ, int axis, Visit visit) {
    const std::size_t strides[3] = {1, static_cast<std::size_t>(sizeX),
                                    static_cast<std::size_t>(sizeX) *
                                        static_cast<std::size_t>(sizeY)};
    const int sizes[3] = {sizeX, sizeY, sizeZ};
    const int across1 = axis == 0 ? 1 : 0;
    const int across2 = axis == 2 ? 1 : 2;
    for (int b = 0; b < sizes[across2]; ++b) {
        for (int a = 0; a < sizes[across1]; ++a) {
            visit(static_cast<std::size_t>(a) * strides[across1] +
                      static_cast<std::size_t>(b) * strides[across2],
                  strides[axis]);
        }
    }
}

// Along one axis, cell c takes voxels 2c - 1 .. 2c + 1; those outside the volume are 0.
RangeGrid CellsAlongAxis(const RangeGrid& source, int axis, int cells) {
    RangeGrid result(axis == 0 ? cells : source.sizeX, axis == 1 ? cells : source.sizeY,
                     axis == 2 ? cells : source.sizeZ);
    const int voxels = source.Size(axis);
    const std::size_t resultStrides[3] = {1, static_cast<std::size_t>(result.sizeX),
                                          static_cast<std::size_t>(result.sizeX) *
                                              static_cast<std::size_t>(result.sizeY)};
    ForEachLine(
        source.sizeX, source.sizeY, source.sizeZ, axis, [&](std::size_t first, std::size_t stride) {
            // The same line in the result starts at the same coordinates across the axis.
            const std::size_t x = first % static_cast<std::size_t>(source.sizeX);
            const std::size_t yz = first / static_cast<std::size_t>(source.sizeX);
            const std::size_t y = yz % static_cast<std::size_t>(source.sizeY);
            const std::size_t z = yz / static_cast<std::size_t>(source.sizeY);
            const std::size_t target =
                x * resultStrides[0] + y * resultStrides[1] + z * resultStrides[2];
            for (int cell = 0; cell < cells; ++cell) {
                unsigned char lowest = 255;
                unsigned char highest = 0;
                for (int voxel = DensityRangeLevels::CellVoxels * cell - 1;
                     voxel <= DensityRangeLevels::CellVoxels * cell + 1; ++voxel) {
                    if (voxel < 0 || voxel >= voxels) {
                        lowest = 0;
                        continue;
                    }
                    const std::size_t index = first + static_cast<std::size_t>(voxel) * stride;
                    lowest = std::min(lowest, source.lowest[index]);
                    highest = std::max(highest, source.highest[index]);
                }
                const std::size_t index =
                    target +
                    static_cast<std::size_t>(cell) * resultStrides[static_cast<std::size_t>(axis)];
                result.lowest[index] = lowest;
                result.highest[index] = highest;
            }
        });
    return result;
}

// In place along one axis, entry i becomes the extreme of entries i - radius .. i + radius that lie
// on the line, in a constant number of steps per entry (van Herk / Gil-Werman): the line, padded
// with neutral values, is cut into pieces of the window's width, and any window is a suffix of
// one piece joined to a prefix of the next.
template <typename Extreme>
void SlideAlongAxis(RangeGrid& grid, std::vector<unsigned char>& values, int axis, int radius,
                    unsigned char neutral, Extreme extreme) {
    const int length = grid.Size(axis);
    const int width = 2 * radius + 1;
    const int padded = (length + 2 * radius + width - 1) / width * width;
    std::vector<unsigned char> line(static_cast<std::size_t>(padded));
    std::vector<unsigned char> prefix(line.size());
    std::vector<unsigned char> suffix(line.size());
    const std::size_t pieceWidth = static_cast<std::size_t>(width);
    ForEachLine(grid.sizeX, grid.sizeY, grid.sizeZ, axis,
                [&](std::size_t first, std::size_t stride) {
                    std::fill(line.begin(), line.end(), neutral);
                    for (int i = 0; i < length; ++i) {
                        line[static_cast<std::size_t>(i + radius)] =
                            values[first + static_cast<std::size_t>(i) * stride];
                    }
                    for (std::size_t piece = 0; piece < line.size(); piece += pieceWidth) {
                        prefix[piece] = line[piece];
                        for (std::size_t at = piece + 1; at < piece + pieceWidth; ++at) {
                            prefix[at] = extreme(prefix[at - 1], line[at]);
                        }
                        const std::size_t last = piece + pieceWidth - 1;
                        suffix[last] = line[last];
                        for (std::size_t at = last; at > piece; --at) {
                            suffix[at - 1] = extreme(suffix[at], line[at - 1]);
                        }
                    }
                    for (int i = 0; i < length; ++i) {
                        const std::size_t at = static_cast<std::size_t>(i);
                        values[first + at * stride] =
                            extreme(suffix[at], prefix[at + 2 * static_cast<std::size_t>(radius)]);
                    }
                });
}

// Cells: voxels 2c - 1 .. 2c + 1 along every axis, the zero border included.
RangeGrid CellRanges(const unsigned char* voxels, int width, int height, int depth,
                     const std::array<int, 3>& cells) {
    // Along x straight from the voxels, a row at a time; then along y and z.
    RangeGrid grid(cells[0], height, depth);
    const int last = width - 1;
    for (std::size_t row = 0; row < static_cast<std::size_t>(height) * depth; ++row) {
        const unsigned char* voxel = voxels + row * static_cast<std::size_t>(width);
        for (int cell = 0; cell < cells[0]; ++cell) {
            const int from = DensityRangeLevels::CellVoxels * cell - 1;
            const int to = from + DensityRangeLevels::CellVoxels;
            const auto [lowest, highest] =
                std::minmax_element(voxel + std::max(from, 0), voxel + std::min(to, last) + 1);
            const std::size_t index =
                row * static_cast<std::size_t>(cells[0]) + static_cast<std::size_t>(cell);
            grid.lowest[index] = (from < 0 || to > last) ? 0 : *lowest;
            grid.highest[index] = *highest;
        }
    }
    for (int axis = 1; axis < 3; ++axis) {
        grid = CellsAlongAxis(grid, axis, cells[static_cast<std::size_t>(axis)]);
    }
    return grid;
}

// The cube of cells within radius of each cell, clipped to the grid.
RangeGrid Neighbourhood(const RangeGrid& cells, int radius) {
    RangeGrid grid = cells;
    if (radius == 0) {
        return grid;
    }
    const auto lower = [](unsigned char a, unsigned char b) { return std::min(a, b); };
    const auto higher = [](unsigned char a, unsigned char b) { return std::max(a, b); };
    for (int axis = 0; axis < 3; ++axis) {
        SlideAlongAxis(grid, grid.lowest, axis, radius, 255, lower);
        SlideAlongAxis(grid, grid.highest, axis, radius, 0, higher);
    }
    return grid;
}

int CellsAlong(int voxels) {
    // Samples reach voxel-space coordinates -0.5 to voxels - 0.5.
    return voxels / DensityRangeLevels::CellVoxels + 1;
}

} // namespace

DensityRangeLevels::DensityRangeLevels(const unsigned char* voxels, int width, int height,
                                       int depth)
    : m_cellsX(CellsAlong(width)), m_cellsY(CellsAlong(height)), m_cellsZ(CellsAlong(depth)) {
    const RangeGrid cells =
        CellRanges(voxels, width, height, depth, {m_cellsX, m_cellsY, m_cellsZ});
    m_texels.assign(cells.lowest.size() * Levels, 0);
    for (std::size_t level = 0; level < Radii.size(); ++level) {
        const RangeGrid grid = Neighbourhood(cells, Radii[level]);
        for (std::size_t cell = 0; cell < grid.lowest.size(); ++cell) {
            m_texels[cell * Levels + level] =
                static_cast<unsigned short>(256 * grid.highest[cell] + grid.lowest[cell]);
        }
    }
}

std::array<int, 2> DensityRangeLevels::Range(int level, int x, int y, int z) const {
    const std::size_t cell = (static_cast<std::size_t>(z) * static_cast<std::size_t>(m_cellsY) +
                              static_cast<std::size_t>(y)) *
                                 static_cast<std::size_t>(m_cellsX) +
                             static_cast<std::size_t>(x);
    const int word = m_texels[cell * Levels + static_cast<std::size_t>(level)];
    return {word % 256, word / 256};
}

} // namespace Corvane
