/*
 * Picks the pyramid levels to load from their sizes alone. For takes the last level as the one
 * shown at once, then goes from the finest towards it and keeps the first that passes both the
 * renderer's limits and the memory estimate.
 */
#include "LevelChoice.h"

#include <algorithm>

namespace Corvane {

namespace {

std::size_t VoxelCount(const LevelChoice::Size& size) {
    return size[0] * size[1] * size[2];
}

} // namespace

bool LevelChoice::WithinRenderer(const Size& size, const VolumeLimits& limits) {
    const auto side = static_cast<std::size_t>(limits.largestSide);
    return std::max({size[0], size[1], size[2]}) <= side &&
           VoxelCount(size) <= limits.largestVoxelCount;
}

std::size_t LevelChoice::BytesWhileLoading(const Size& level, const Size& first,
                                           std::size_t textureBytesPerVoxel,
                                           std::size_t codeBytesPerVoxel) {
    // The values as read and the textures are not held together, so the larger of the two counts.
    // With 2 texture bytes and 1 code byte that is 4 + 1 = 5 bytes per voxel.
    const std::size_t perVoxel = std::max(sizeof(float), textureBytesPerVoxel) + codeBytesPerVoxel;
    return VoxelCount(level) * perVoxel + VoxelCount(first) * textureBytesPerVoxel;
}

LevelChoice LevelChoice::For(const std::vector<Size>& levels, std::size_t budgetBytes,
                             const VolumeLimits& limits, std::size_t textureBytesPerVoxel,
                             std::size_t codeBytesPerVoxel) {
    // levels must not be empty, or this wraps around. The coarsest level is chosen without being
    // tested itself.
    const std::size_t first = levels.size() - 1;
    for (std::size_t level = 0; level < first; ++level) {
        if (WithinRenderer(levels[level], limits) &&
            BytesWhileLoading(levels[level], levels[first], textureBytesPerVoxel,
                              codeBytesPerVoxel) <= budgetBytes) {
            return LevelChoice(first, level);
        }
    }
    return LevelChoice(first, std::nullopt);
}

LevelChoice::LevelChoice(std::size_t first, std::optional<std::size_t> finer)
    : m_first(first), m_finer(finer) {}

} // namespace Corvane
