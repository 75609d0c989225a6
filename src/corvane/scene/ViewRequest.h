#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/PointTable.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/TransferTable.h"
#include "corvane/scene/ViewLayout.h"
#include "corvane/scene/ViewSettings.h"
#include "corvane/scene/WindowLevel.h"

#include <optional>

namespace Corvane {

// How a picture starts, as the command line asks: a saved view first, then each option given on
// top of it. Turns are from the start view (or the saved one), about the screen's axes; a table
// given becomes the one the reset key returns to.
struct ViewRequest {
    static constexpr int DefaultWidth = 800;
    static constexpr int DefaultHeight = 600;

    std::optional<ViewSettings> view;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<TransferTable> table;
    // --table FILE.json; at most one of table and points is set.
    std::optional<PointTable> points;
    std::optional<float> clock;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    std::optional<float> zoom;
    std::optional<ViewLayout> layout;
    // --crop; the whole volume without it.
    std::optional<CropBox> crop;
    // --slice-window, in the scan's units; it becomes the slice window the reset key returns to.
    std::optional<WindowLevel> sliceWindow;
    // A clip plane through the volume's middle at right angles to this unit normal in model space,
    // hiding the side it points away from; on top of a saved view's plane.
    std::optional<Vector3> clipNormal;

    // --size, else the saved view's, else the default.
    int Width() const;
    int Height() const;
    // Needs the scene's table built.
    void ApplyTo(Scene& scene) const;
    // The saved view's layout and crosshair, then --layout. Needs the views' volume set.
    void ApplyTo(LinkedViews& views) const;
};

} // namespace Corvane
