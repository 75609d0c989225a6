#pragma once

#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"

#include <optional>

namespace Corvane {

// What `x` does: the first visible point under the pointer in the 3D view, by the march's rule
// (PickingMarch), read from the volume Render holds. Needs Render's Init done.
class PointPicker {
public:
    // None when the pointer is not over the 3D view or its ray shows nothing. windowHeight turns
    // the pointer's rows, counted from the top, into the pane's.
    static std::optional<ScanPoint> Pick(const Scene& scene, const LinkedViews& views,
                                         const SceneHandover::VolumeShape& shape, int windowHeight);
};

} // namespace Corvane
