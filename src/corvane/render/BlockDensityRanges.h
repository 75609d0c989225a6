#pragma once

#include <vector>

namespace Corvane {

// The lowest and highest density that trilinear sampling can return anywhere inside each cubic
// block of blockSize^3 voxels. A sample inside a block blends voxels up to one voxel beyond it, so
// each range covers the block widened by one voxel on every side; voxels outside the volume count
// as 0, as the volume texture's zero border gives.
class BlockDensityRanges {
public:
    // voxels: width x height x depth bytes, x fastest. Blocks at the far edges may reach past
    // the volume.
    BlockDensityRanges(const unsigned char* voxels, int width, int height, int depth,
                       int blockSize);

    int BlocksX() const { return m_blocksX; }
    int BlocksY() const { return m_blocksY; }
    int BlocksZ() const { return m_blocksZ; }
    // Two bytes per block, lowest then highest density, blocks x fastest.
    const std::vector<unsigned char>& Ranges() const { return m_ranges; }

private:
    int m_blocksX;
    int m_blocksY;
    int m_blocksZ;
    std::vector<unsigned char> m_ranges;
};

} // namespace Corvane
