#pragma once

#include <vector>

namespace Corvane {

// Density ranges of the volume's blocks at two sizes, packed for one texture fetch: per small
// block of SmallBlock^3 voxels its own range and the range of the large block of LargeBlock^3
// voxels around it (see BlockDensityRanges for what a range covers). The pixel shader knows the
// ratio of the two sizes as smallBlocksPerLarge: change both together.
class TwoLevelBlockRanges {
public:
    static constexpr int SmallBlock = 4;
    static constexpr int LargeBlock = 16;
    static constexpr int SmallBlocksPerLarge = LargeBlock / SmallBlock;

    // voxels: width x height x depth bytes, x fastest.
    TwoLevelBlockRanges(const unsigned char* voxels, int width, int height, int depth);

    int BlocksX() const { return m_blocksX; }
    int BlocksY() const { return m_blocksY; }
    int BlocksZ() const { return m_blocksZ; }
    // Four bytes per small block, small blocks x fastest: the small block's lowest and highest
    // density, then the large block's.
    const std::vector<unsigned char>& Texels() const { return m_texels; }

private:
    int m_blocksX;
    int m_blocksY;
    int m_blocksZ;
    std::vector<unsigned char> m_texels;
};

} // namespace Corvane
