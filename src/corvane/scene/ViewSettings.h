#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/TransferTable.h"

#include <array>

namespace Corvane {

// Everything that decides the picture except the scan: what a view file holds. The animated
// table's alphas are part of it because the sweep only ever ramps and clears parts of its table,
// so what it shows depends on where it has been, not only on its clock.
struct ViewSettings {
    static constexpr int TableEntries = 256;

    int width = 800;
    int height = 600;
    TransferTable table = TransferTable::Animated;
    int densityWindowMin = 0;
    int densityWindowMax = 0;
    int densityWindowWidth = 0;
    float step = 0.0f;
    int steps = 0;
    float animationTime = 0.0f;
    bool paused = false;
    float clock = 0.0f;
    float clockDirection = 1.0f;
    std::array<float, TableEntries> animatedAlpha{};
    Vector3 cameraPosition;
    Vector3 cameraUp;
    float cameraDistance = 0.0f;
};

} // namespace Corvane
