#pragma once

#include <array>
#include <vector>

namespace Corvane {

// What lets a ray leap: the volume cut into cells of cellVoxels^3 voxels, and per cell the lowest
// and highest density that trilinear sampling can return anywhere inside it, and the same over the
// cubes of cells within radii[level] cells of it. With k = cellVoxels, cell c spans voxel-space
// coordinates [kc - 1, kc + k - 1) along each axis (voxel i's centre at i), so a sample inside it
// blends voxels kc - 1 to kc + k - 1 only; voxels outside the volume count as 0, as the volume
// texture's zero border gives. Cell boundaries pass through voxel centres, so a cell's samples
// blend k + 1 voxels along each axis, not k + 2. The renderer hands the layout and the word
// packing to the pixel shader as uniforms.
class DensityRangeLevels {
public:
    static constexpr int Levels = 4;
    // Each level's range is the word HighestWeight * highest + lowest.
    static constexpr int HighestWeight = 256;

    // The cell size and the radii, here and nowhere else. The radii must not decrease, so that
    // the levels nest.
    struct Layout {
        int cellVoxels = 2;
        std::array<int, Levels> radii = {0, 1, 4, 12};
    };

    // The layout for a grid of that size: the default for the viewer's 128 x 256 x 256 volume, and
    // cells as many times wider as the grid is finer (the cube root of how many times more voxels
    // it has, rounded), so that on a scan's own grid a ray leaps as far through the cube per level.
    static Layout LayoutFor(int width, int height, int depth);

    // voxels: width x height x depth bytes, x fastest. The first form takes the default layout.
    DensityRangeLevels(const unsigned char* voxels, int width, int height, int depth);
    DensityRangeLevels(const unsigned char* voxels, int width, int height, int depth,
                       const Layout& layout);
    // For codes of 16 bits the ranges are of their bins, code / BinCodes: coarse but
    // conservative, since a sample between codes lies between their bins, and the texture keeps
    // its size.
    static constexpr int BinCodes = 256;
    DensityRangeLevels(const unsigned short* codes, int width, int height, int depth,
                       const Layout& layout);

    const Layout& GetLayout() const { return m_layout; }
    int CellsX() const { return m_cellsX; }
    int CellsY() const { return m_cellsY; }
    int CellsZ() const { return m_cellsZ; }
    // Levels words per cell, cells x fastest, so that one RGBA16 texel holds all four.
    const std::vector<unsigned short>& Texels() const { return m_texels; }
    // {lowest, highest} of a level at a cell.
    std::array<int, 2> Range(int level, int x, int y, int z) const;

private:
    Layout m_layout;
    int m_cellsX;
    int m_cellsY;
    int m_cellsZ;
    std::vector<unsigned short> m_texels;
};

} // namespace Corvane
