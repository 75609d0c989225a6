#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/PointTable.h"
#include "corvane/scene/TransferTable.h"
#include "corvane/scene/ViewLayout.h"
#include "corvane/scene/WindowLevel.h"

#include <array>
#include <optional>

namespace Corvane {

// Everything that decides the picture except the scan: what a view file holds. The animated
// table's alphas are part of it because the sweep only ever ramps and clears parts of its table,
// so what it shows depends on where it has been, not only on its clock.
struct ViewSettings {
    static constexpr int TableEntries = 256;

    int width = 800;
    int height = 600;
    TransferTable table = TransferTable::Animated;
    // A table of points shown instead of table (a file's or the editor's); none for table.
    std::optional<PointTable> points;
    int densityWindowMin = 0;
    int densityWindowMax = 0;
    int densityWindowWidth = 0;
    // The window in the scan's units that the entries above were rounded from, which the still
    // tables of a scan follow; none when the entries are the window (view files keep only them).
    std::optional<WindowLevel> exactWindow;
    // The slice views' own window in the scan's units; none while they show the density window
    // (and in files from before it).
    std::optional<WindowLevel> sliceWindow;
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
    // The picture magnified past the eye's nearest and moved in its pane (ViewFraming).
    float magnification = 1.0f;
    std::array<float, 2> pan{0.0f, 0.0f};
    ViewLayout layout = ViewLayout::Single;
    // The voxel the slice views cross at; none means the volume's centre.
    std::optional<std::array<int, 3>> crosshair;
    // The crop box as fractions of the volume, lower then upper; none means the whole volume.
    std::optional<std::array<float, 6>> crop;
    // The clip plane, fixed to the volume; none means no plane.
    struct Plane {
        Vector3 normal;
        float offset = 0.0f;
        bool flipped = false;
    };
    std::optional<Plane> clipPlane;
};

} // namespace Corvane
