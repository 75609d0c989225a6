#pragma once

#include <cstddef>

namespace Corvane {

// The largest volume the renderer takes: voxels along any axis, and voxels in all.
struct VolumeLimits {
    int largestSide = 0;
    std::size_t largestVoxelCount = 0;

    bool Fits(int width, int height, int depth) const {
        return width <= largestSide && height <= largestSide && depth <= largestSide &&
               static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(depth) <=
                   largestVoxelCount;
    }
};

} // namespace Corvane
