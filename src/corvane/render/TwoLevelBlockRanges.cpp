/*
 * Computes density ranges for two block sizes and interleaves them, so that a small block's texel
 * also carries the range of the large block around it. The constructor does all the work; the two
 * separate grids are dropped when it ends.
 */
#include "corvane/render/TwoLevelBlockRanges.h"

#include "corvane/render/BlockDensityRanges.h"

#include <cstddef>

namespace Corvane {

TwoLevelBlockRanges::TwoLevelBlockRanges(const unsigned char* voxels, int width, int height,
                                         int depth) {
    const BlockDensityRanges small(voxels, width, height, depth, SmallBlock);
    const BlockDensityRanges large(voxels, width, height, depth, LargeBlock);
    m_blocksX = small.BlocksX();
    m_blocksY = small.BlocksY();
    m_blocksZ = small.BlocksZ();
    m_texels.resize(4 * static_cast<std::size_t>(m_blocksX) * m_blocksY * m_blocksZ);
    std::size_t out = 0;
    // Texels are appended in sequence, so the loop order fixes the layout: x fastest, then y, then
    // z.
    for (int z = 0; z < m_blocksZ; ++z) {
        for (int y = 0; y < m_blocksY; ++y) {
            for (int x = 0; x < m_blocksX; ++x) {
                const std::size_t own =
                    2 * (static_cast<std::size_t>(z) * m_blocksY * m_blocksX +
                         static_cast<std::size_t>(y) * m_blocksX + static_cast<std::size_t>(x));
                // Integer division finds the enclosing large block. With 10 small and 3 large
                // blocks along x, small block (5, 2, 0) has own = 2 * (2 * 10 + 5) = 50; its large
                // block is (1, 0, 0), so around = 2.
                const std::size_t around =
                    2 * (static_cast<std::size_t>(z / SmallBlocksPerLarge) * large.BlocksY() *
                             large.BlocksX() +
                         static_cast<std::size_t>(y / SmallBlocksPerLarge) * large.BlocksX() +
                         static_cast<std::size_t>(x / SmallBlocksPerLarge));
                m_texels[out++] = small.Ranges()[own];
                m_texels[out++] = small.Ranges()[own + 1];
                m_texels[out++] = large.Ranges()[around];
                m_texels[out++] = large.Ranges()[around + 1];
            }
        }
    }
}

} // namespace Corvane
