#pragma once

#include "corvane/render/Render.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/runner/LayoutPainter.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/ViewRequest.h"
#include "corvane/scene/VolumeCuts.h"

#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// Pictures of one volume drawn as the viewer draws its frames, without a window: the caller makes
// a context current (an OffscreenContext) with a framebuffer of the request's size bound.
class StillPicture {
public:
    // Loads the volume (source null for the default volume file) and applies the request.
    StillPicture(IVolumeSource* source, const ViewRequest& request);
    StillPicture(const StillPicture&) = delete;
    StillPicture& operator=(const StillPicture&) = delete;

    // Another view of the same volume, from the start as the volume came in; the textures stay.
    // windowedBytes, when given, replaces the source's start window (as IVolumeSource says it).
    // The request's size is the picture's and stays.
    void Request(const ViewRequest& request,
                 const std::optional<ValueMapping>& windowedBytes = std::nullopt);
    // What the volume's codes stand for.
    const ValueMapping& Mapping() const { return m_startScene.GetValueMapping(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The picture turned by degrees about the screen's vertical axis from the requested view, as
    // 8-bit RGB, bottom row first; with overlay, the statistics lines and the table's name too.
    // Layouts with slice views draw them as the viewer does.
    std::vector<unsigned char> Draw(float turnDegrees, bool overlay);
    // The turn of frame number index of a turntable of frames over one full turn.
    static float TurntableDegrees(int index, int frames);

private:
    // The request's crop box and clip plane on a volume of this shape.
    VolumeCuts CutsFor(const ViewRequest& request, const SceneHandover::VolumeShape& shape) const;
    // The crop box at the finest level whose part fits, as the viewer's single 3D view shows it
    // once the box rests; false when the source has nothing finer for it.
    bool ShowBoxDetail(IVolumeSource& source, const SceneHandover::VolumeShape& whole,
                       const VolumeCuts& cuts);

    int m_width;
    int m_height;
    Render m_render;
    Scene m_scene;
    LinkedViews m_views;
    LayoutPainter m_layoutPainter;
    // The scene as the volume came in, before any request.
    Scene m_startScene;
    SceneHandover::VolumeShape m_shape;
    ViewSettings m_requestedView;
    // The crop box's and the clip plane's lines in the overlay, as the viewer shows them.
    std::vector<std::string> m_cutLines;
};

} // namespace Corvane
