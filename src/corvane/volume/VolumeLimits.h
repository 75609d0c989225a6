#pragma once

#include <cstddef>

namespace Corvane {

// The largest volume the renderer takes: voxels along any axis, and voxels in all.
struct VolumeLimits {
    int largestSide = 0;
    std::size_t largestVoxelCount = 0;
};

} // namespace Corvane
