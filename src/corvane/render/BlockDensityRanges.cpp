/*
 * Scans a byte volume once per block and stores the lowest and highest density of each.
 * BlocksAlong fixes the grid, WidenedSpan gives the voxels to visit on each axis, and the
 * constructor combines three spans into one box. Neighbouring boxes overlap, so voxels near block
 * faces are read more than once.
 */
#include "corvane/render/BlockDensityRanges.h"

#include <algorithm>
#include <cstddef>

namespace Corvane {

namespace {

// Rounds up so that a partial block counts: 10 voxels in blocks of 4 give (10 + 3) / 4 = 3.
int BlocksAlong(int voxels, int blockSize) {
    return (voxels + blockSize - 1) / blockSize;
}

// Voxel indices of block b along one axis, widened by one voxel, clipped to the volume; whether
// the widening reached past the volume's edge.
struct Span {
    int first;
    int last;
    bool touchesBorder;
};

// With 10 voxels in blocks of 4, block 1 spans 3 to 8 and touches no border, while block 2 would
// span 7 to 12, is clipped to 7 to 9 and does.
Span WidenedSpan(int block, int blockSize, int voxels) {
    const int first = block * blockSize - 1;
    const int last = (block + 1) * blockSize;
    return {std::max(first, 0), std::min(last, voxels - 1), first < 0 || last >= voxels};
}

} // namespace

// The size of m_ranges is computed from the block counts, so it must stay declared after them in
// the class.
BlockDensityRanges::BlockDensityRanges(const unsigned char* voxels, int width, int height,
                                       int depth, int blockSize)
    : m_blocksX(BlocksAlong(width, blockSize)), m_blocksY(BlocksAlong(height, blockSize)),
      m_blocksZ(BlocksAlong(depth, blockSize)),
      m_ranges(2 * static_cast<std::size_t>(m_blocksX) * m_blocksY * m_blocksZ) {
    // Offsets are computed in size_t because a large volume's voxel count can exceed an int.
    const std::size_t row = static_cast<std::size_t>(width);
    const std::size_t slice = row * static_cast<std::size_t>(height);
    std::size_t out = 0;
    for (int bz = 0; bz < m_blocksZ; ++bz) {
        const Span spanZ = WidenedSpan(bz, blockSize, depth);
        for (int by = 0; by < m_blocksY; ++by) {
            const Span spanY = WidenedSpan(by, blockSize, height);
            for (int bx = 0; bx < m_blocksX; ++bx) {
                const Span spanX = WidenedSpan(bx, blockSize, width);
                const bool border =
                    spanX.touchesBorder || spanY.touchesBorder || spanZ.touchesBorder;
                // A border block also blends zeros from outside, so its minimum is 0 from the
                // start; highest needs no such case, as it starts at 0 anyway.
                unsigned char lowest = border ? 0 : 255;
                unsigned char highest = 0;
                for (int z = spanZ.first; z <= spanZ.last; ++z) {
                    for (int y = spanY.first; y <= spanY.last; ++y) {
                        const unsigned char* line = voxels + z * slice + y * row;
                        for (int x = spanX.first; x <= spanX.last; ++x) {
                            lowest = std::min(lowest, line[x]);
                            highest = std::max(highest, line[x]);
                        }
                    }
                }
                m_ranges[out++] = lowest;
                m_ranges[out++] = highest;
            }
        }
    }
}

} // namespace Corvane
