#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/render/Render.h"
#include "corvane/runner/TextLayout.h"
#include "corvane/scene/Scene.h"

#include <string>
#include <vector>

namespace Corvane {

// What a frame shows over the volume: the six statistics lines at the right and the status lines
// at the top left (white, 18 pixels apart, from 10 pixels inside the corner), in the viewer and in
// pictures drawn without a window alike.
class OverlayPainter {
public:
    static const Vector3 LabelColour;
    static constexpr int LabelLeft = 10;
    static constexpr int LabelTopMargin = 22;
    static constexpr int LabelSpacing = 18;

    // At the lower right of the area whose right edge and bottom are given.
    static void DrawStatistics(Render& render, const Scene& scene, float elapsedTime, int right,
                               int bottom = 0);
    // The chosen table when it is not the default, the window in the scan's units once a drag has
    // moved it, and the cuts' lines.
    static std::vector<std::string> StatusLines(const Scene& scene,
                                                const std::vector<std::string>& cutLines);
    // Lines placed by TextLayout, in LabelColour.
    static void DrawStatus(Render& render, const std::vector<TextLayout::Placed>& lines);
};

} // namespace Corvane
