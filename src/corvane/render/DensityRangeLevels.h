#pragma once

#include <array>
#include <vector>

namespace Corvane {

// What lets a ray leap: the volume cut into cells of CellVoxels^3 voxels, and per cell the lowest
// and highest density that trilinear sampling can return anywhere inside it, and the same over the
// cubes of cells within Radii[level] cells of it. Cell c spans voxel-space coordinates
// [2c - 1, 2c + 1) along each axis (voxel i's centre at i), so a sample inside it blends voxels
// 2c - 1 to 2c + 1 only; voxels outside the volume count as 0, as the volume texture's zero border
// gives. Cell boundaries pass through voxel centres, so a cell's samples blend three voxels along
// each axis, not four. The pixel shader knows the cell size and the radii: change both together.
class DensityRangeLevels {
public:
    static constexpr int CellVoxels = 2;
    static constexpr int Levels = 4;
    static constexpr std::array<int, Levels> Radii = {0, 1, 4, 12};

    // voxels: width x height x depth bytes, x fastest.
    DensityRangeLevels(const unsigned char* voxels, int width, int height, int depth);

    int CellsX() const { return m_cellsX; }
    int CellsY() const { return m_cellsY; }
    int CellsZ() const { return m_cellsZ; }
    // Levels words per cell, cells x fastest: 256 * highest + lowest density of each level, so
    // that one RGBA16 texel holds all four.
    const std::vector<unsigned short>& Texels() const { return m_texels; }
    // {lowest, highest} of a level at a cell.
    std::array<int, 2> Range(int level, int x, int y, int z) const;

private:
    int m_cellsX;
    int m_cellsY;
    int m_cellsZ;
    std::vector<unsigned short> m_texels;
};

} // namespace Corvane
