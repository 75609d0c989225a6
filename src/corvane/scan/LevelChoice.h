#pragma once

#include "corvane/volume/VolumeLimits.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace Corvane {

// Which levels of a pyramid the viewer shows within a memory budget: at once the coarsest, then,
// loaded behind it, the finest level that fits the renderer's limits and the budget while the
// coarsest is still shown. A level coming in holds, per voxel, first its values as read (a
// float) and the viewer's code (one or two bytes), then the code and its textures; the coarsest
// level's textures stay until it is replaced.
class LevelChoice {
public:
    using Size = std::array<std::size_t, 3>;

    // levels: the voxels along x, y, z of each level, finest first; textureBytesPerVoxel: what
    // the renderer's textures take; codeBytesPerVoxel: the viewer's codes.
    static LevelChoice For(const std::vector<Size>& levels, std::size_t budgetBytes,
                           const VolumeLimits& limits, std::size_t textureBytesPerVoxel,
                           std::size_t codeBytesPerVoxel);

    std::size_t FirstLevel() const { return m_first; }
    // The level loaded behind the first, when one finer than it fits.
    std::optional<std::size_t> FinerLevel() const { return m_finer; }
    // Whether a volume of this size fits the renderer's limits.
    static bool WithinRenderer(const Size& size, const VolumeLimits& limits);
    // The most memory the level takes while it comes in with the first level shown.
    static std::size_t BytesWhileLoading(const Size& level, const Size& first,
                                         std::size_t textureBytesPerVoxel,
                                         std::size_t codeBytesPerVoxel);

private:
    LevelChoice(std::size_t first, std::optional<std::size_t> finer);

    std::size_t m_first;
    std::optional<std::size_t> m_finer;
};

} // namespace Corvane
