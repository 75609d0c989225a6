#include "corvane/render/DensityRangeLevels.h"

#include "corvane/volume/Volume.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Corvane {

namespace {

using Sizes = std::array<int, 3>;

std::size_t Count(const Sizes& sizes) {
    return static_cast<std::size_t>(sizes[0]) * static_cast<std::size_t>(sizes[1]) *
           static_cast<std::size_t>(sizes[2]);
}

// Lowest and highest densities of a grid, x fastest.
struct RangeGrid {
    Sizes sizes;
    std::vector<unsigned char> lowest;
    std::vector<unsigned char> highest;

    explicit RangeGrid(const Sizes& gridSizes)
        : sizes(gridSizes), lowest(Count(gridSizes), 255), highest(Count(gridSizes), 0) {}
};

// Where the line along axis through cross coordinates (a, b) lies in a grid's arrays: entry i at
// first + i * stride.
struct Line {
    std::size_t first;
    std::size_t stride;
};

Line LineOf(const Sizes& sizes, int axis, int a, int b) {
    const std::size_t strides[3] = {1, static_cast<std::size_t>(sizes[0]),
                                    static_cast<std::size_t>(sizes[0]) *
                                        static_cast<std::size_t>(sizes[1])};
    const int across1 = axis == 0 ? 1 : 0;
    const int across2 = axis == 2 ? 1 : 2;
    return {static_cast<std::size_t>(a) * strides[across1] +
                static_cast<std::size_t>(b) * strides[across2],
            strides[axis]};
}

// Calls visit(a, b) for the cross coordinates of every line of a grid along axis.
template <typename Visit> void ForEachLine(const Sizes& sizes, int axis, Visit visit) {
    const int across1 = axis == 0 ? 1 : 0;
    const int across2 = axis == 2 ? 1 : 2;
    for (int b = 0; b < sizes[static_cast<std::size_t>(across2)]; ++b) {
        for (int a = 0; a < sizes[static_cast<std::size_t>(across1)]; ++a) {
            visit(a, b);
        }
    }
}

// Function objects rather than functions, so that the passes over every voxel inline them.
struct Same {
    unsigned char operator()(unsigned char density) const { return density; }
};

struct BinOf {
    unsigned char operator()(unsigned short code) const {
        return static_cast<unsigned char>(code / DensityRangeLevels::BinCodes);
    }
};

// Along one axis, cell c takes voxels kc - 1 .. kc + k - 1 of the source for k = cellVoxels;
// those outside it are 0. bin turns a source value into the density the ranges hold.
template <typename Source, typename Bin>
RangeGrid CellsAlongAxis(const Source* lowest, const Source* highest, const Sizes& sizes, int axis,
                         int cells, int cellVoxels, Bin bin) {
    Sizes resultSizes = sizes;
    resultSizes[static_cast<std::size_t>(axis)] = cells;
    RangeGrid result(resultSizes);
    const int voxels = sizes[static_cast<std::size_t>(axis)];
    ForEachLine(sizes, axis, [&](int a, int b) {
        const Line source = LineOf(sizes, axis, a, b);
        const Line target = LineOf(resultSizes, axis, a, b);
        for (int cell = 0; cell < cells; ++cell) {
            const int from = cellVoxels * cell - 1;
            const int to = from + cellVoxels;
            unsigned char low = (from < 0 || to >= voxels) ? 0 : 255;
            unsigned char high = 0;
            for (int voxel = std::max(from, 0); voxel <= std::min(to, voxels - 1); ++voxel) {
                const std::size_t index =
                    source.first + static_cast<std::size_t>(voxel) * source.stride;
                low = std::min(low, bin(lowest[index]));
                high = std::max(high, bin(highest[index]));
            }
            const std::size_t index = target.first + static_cast<std::size_t>(cell) * target.stride;
            result.lowest[index] = low;
            result.highest[index] = high;
        }
    });
    return result;
}

// In place along one axis, entry i becomes the extreme of entries i - radius .. i + radius that lie
// on the line, in a constant number of steps per entry (van Herk / Gil-Werman): the line, padded
// with neutral values, is cut into pieces of the window's width, and any window is a suffix of
// one piece joined to a prefix of the next.
template <typename Extreme>
void SlideAlongAxis(const Sizes& sizes, std::vector<unsigned char>& values, int axis, int radius,
                    unsigned char neutral, Extreme extreme) {
    const int length = sizes[static_cast<std::size_t>(axis)];
    const std::size_t width = static_cast<std::size_t>(2 * radius + 1);
    const std::size_t reach = static_cast<std::size_t>(radius);
    const std::size_t padded =
        (static_cast<std::size_t>(length) + 2 * reach + width - 1) / width * width;
    std::vector<unsigned char> line(padded);
    std::vector<unsigned char> prefix(padded);
    std::vector<unsigned char> suffix(padded);
    ForEachLine(sizes, axis, [&](int a, int b) {
        const Line place = LineOf(sizes, axis, a, b);
        std::fill(line.begin(), line.end(), neutral);
        for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
            line[i + reach] = values[place.first + i * place.stride];
        }
        for (std::size_t piece = 0; piece < padded; piece += width) {
            prefix[piece] = line[piece];
            for (std::size_t at = piece + 1; at < piece + width; ++at) {
                prefix[at] = extreme(prefix[at - 1], line[at]);
            }
            const std::size_t last = piece + width - 1;
            suffix[last] = line[last];
            for (std::size_t at = last; at > piece; --at) {
                suffix[at - 1] = extreme(suffix[at], line[at - 1]);
            }
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
            values[place.first + i * place.stride] = extreme(suffix[i], prefix[i + 2 * reach]);
        }
    });
}

// Cells: voxels kc - 1 .. kc + k - 1 along every axis, the zero border included.
template <typename Source, typename Bin>
RangeGrid CellRanges(const Source* voxels, const Sizes& voxelSizes, const Sizes& cells,
                     int cellVoxels, Bin bin) {
    // Along x straight from the voxels, which are their own lowest and highest.
    RangeGrid grid = CellsAlongAxis(voxels, voxels, voxelSizes, 0, cells[0], cellVoxels, bin);
    for (int axis = 1; axis < 3; ++axis) {
        grid = CellsAlongAxis(grid.lowest.data(), grid.highest.data(), grid.sizes, axis,
                              cells[static_cast<std::size_t>(axis)], cellVoxels, Same());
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
        SlideAlongAxis(grid.sizes, grid.lowest, axis, radius, 255, lower);
        SlideAlongAxis(grid.sizes, grid.highest, axis, radius, 0, higher);
    }
    return grid;
}

std::vector<unsigned short> LevelTexels(const RangeGrid& cells,
                                        const DensityRangeLevels::Layout& layout) {
    const std::size_t levels = DensityRangeLevels::Levels;
    std::vector<unsigned short> texels(cells.lowest.size() * levels, 0);
    for (std::size_t level = 0; level < layout.radii.size(); ++level) {
        const RangeGrid grid = Neighbourhood(cells, layout.radii[level]);
        for (std::size_t cell = 0; cell < grid.lowest.size(); ++cell) {
            texels[cell * levels + level] = static_cast<unsigned short>(
                DensityRangeLevels::HighestWeight * grid.highest[cell] + grid.lowest[cell]);
        }
    }
    return texels;
}

int CellsAlong(int voxels, int cellVoxels) {
    // Samples reach voxel-space coordinates -0.5 to voxels - 0.5.
    return voxels / cellVoxels + 1;
}

} // namespace

DensityRangeLevels::DensityRangeLevels(const unsigned char* voxels, int width, int height,
                                       int depth)
    : DensityRangeLevels(voxels, width, height, depth, Layout()) {}

DensityRangeLevels::DensityRangeLevels(const unsigned char* voxels, int width, int height,
                                       int depth, const Layout& layout)
    : m_layout(layout), m_cellsX(CellsAlong(width, layout.cellVoxels)),
      m_cellsY(CellsAlong(height, layout.cellVoxels)),
      m_cellsZ(CellsAlong(depth, layout.cellVoxels)) {
    m_texels = LevelTexels(CellRanges(voxels, {width, height, depth},
                                      {m_cellsX, m_cellsY, m_cellsZ}, layout.cellVoxels, Same()),
                           layout);
}

DensityRangeLevels::DensityRangeLevels(const unsigned short* codes, int width, int height,
                                       int depth, const Layout& layout)
    : m_layout(layout), m_cellsX(CellsAlong(width, layout.cellVoxels)),
      m_cellsY(CellsAlong(height, layout.cellVoxels)),
      m_cellsZ(CellsAlong(depth, layout.cellVoxels)) {
    m_texels = LevelTexels(CellRanges(codes, {width, height, depth}, {m_cellsX, m_cellsY, m_cellsZ},
                                      layout.cellVoxels, BinOf()),
                           layout);
}

std::array<int, 2> DensityRangeLevels::Range(int level, int x, int y, int z) const {
    const std::size_t cell = (static_cast<std::size_t>(z) * static_cast<std::size_t>(m_cellsY) +
                              static_cast<std::size_t>(y)) *
                                 static_cast<std::size_t>(m_cellsX) +
                             static_cast<std::size_t>(x);
    const int word = m_texels[cell * Levels + static_cast<std::size_t>(level)];
    return {word % HighestWeight, word / HighestWeight};
}

DensityRangeLevels::Layout DensityRangeLevels::LayoutFor(int width, int height, int depth) {
    const double voxels =
        static_cast<double>(width) * static_cast<double>(height) * static_cast<double>(depth);
    const double finer = std::cbrt(voxels / static_cast<double>(Volume::DefaultVoxelCount));
    Layout layout;
    layout.cellVoxels *= std::max(1, static_cast<int>(std::lround(finer)));
    return layout;
}

} // namespace Corvane
