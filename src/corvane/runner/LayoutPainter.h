#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/render/Render.h"
#include "corvane/render/SlicePainter.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/OrientationLabels.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/ViewportLayout.h"

#include <functional>

namespace Corvane {

// A frame of a layout with slice views: the 3D view in its pane (drawn by the caller, at the
// window's lower-left corner and the pane's size, then moved into place), each slice view on black
// with the two other planes as coloured lines through the crosshair (axial red, coronal green,
// sagittal yellow), its number and position, the ruler, grey borders between the panes, and the
// patient's directions at the middle of every view's edges.
class LayoutPainter {
public:
    static const Vector3 BorderColour;
    static const Vector3 SliceBackground;
    static const Vector3 LetterColour;
    static const Vector3 RulerColour;
    static Vector3 ColourOf(SliceOrientation orientation);

    LayoutPainter(int width, int height);
    // Needs Render's Init done.
    void Init();
    void Reshape(int width, int height);

    void Draw(Render& render, const Scene& scene, const LinkedViews& views,
              const std::function<void()>& drawVolume);

private:
    void DrawVolumePane(Render& render, const Scene& scene, const ViewportLayout::Pane& pane,
                        const std::function<void()>& drawVolume);
    void DrawSlicePane(Render& render, const Scene& scene, const LinkedViews& views,
                       const ViewportLayout::Pane& pane);
    void DrawCrosshairLines(const LinkedViews& views, const ViewportLayout::Pane& pane);
    void DrawRuler(Render& render, const LinkedViews& views, const ViewportLayout::Pane& pane);
    // overlayArea: whether the statistics lines share the pane.
    static void DrawLetters(Render& render, const ViewportLayout::Pane& pane,
                            const OrientationLabels::Edges& edges, bool overlayArea);

    int m_width;
    int m_height;
    SlicePainter m_slices;
};

} // namespace Corvane
