#include "corvane/main/StillPicture.h"

#include "corvane/runner/OverlayPainter.h"
#include "corvane/runner/SceneHandover.h"

namespace Corvane {

namespace {

// The frame time the overlay reports for a picture that has no frames before it.
const float OverlayFrameSeconds = 0.0f;

} // namespace

StillPicture::StillPicture(IVolumeSource* source, const ViewRequest& request)
    : m_width(request.Width()), m_height(request.Height()), m_render(m_width, m_height) {
    SceneHandover::Start(source, m_scene, m_render);
    request.ApplyTo(m_scene);
    // Set once: the per-picture upload leaves the crop box alone.
    const CropBox crop = request.crop.value_or(CropBox());
    m_render.SetCropBox(crop.ModelMin(m_scene.GetBboxMin(), m_scene.GetBboxMax()),
                        crop.ModelMax(m_scene.GetBboxMin(), m_scene.GetBboxMax()));
    m_requestedView = m_scene.CaptureView();
}

std::vector<unsigned char> StillPicture::Draw(float turnDegrees, bool overlay) {
    m_scene.ApplyView(m_requestedView);
    m_scene.TurnHorizontally(turnDegrees);
    m_render.Reshape(m_width, m_height);
    m_render.Clear();
    SceneHandover::Upload(m_scene, m_render);
    m_render.Draw();
    if (overlay) {
        OverlayPainter::DrawStatistics(m_render, m_scene, OverlayFrameSeconds, m_width);
        OverlayPainter::DrawStatus(m_render, m_scene, m_height);
    }
    return m_render.ReadFrame();
}

} // namespace Corvane
