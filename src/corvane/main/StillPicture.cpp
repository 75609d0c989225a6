#include "corvane/main/StillPicture.h"

#include "corvane/runner/OverlayPainter.h"
#include "corvane/runner/SceneHandover.h"

#include <chrono>
#include <optional>
#include <thread>

namespace Corvane {

namespace {

// The frame time the overlay reports for a picture that has no frames before it.
const float OverlayFrameSeconds = 0.0f;
const int LoadingPollMilliseconds = 50;

} // namespace

StillPicture::StillPicture(IVolumeSource* source, const ViewRequest& request)
    : m_width(request.Width()), m_height(request.Height()), m_render(m_width, m_height) {
    SceneHandover::Start(source, m_scene, m_render);
    // A pyramid's finest level that fits comes in behind its coarsest: a picture waits for it.
    if (source != nullptr) {
        while (source->Loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(LoadingPollMilliseconds));
        }
        if (std::optional<Volume> finer = source->TakeFinerVolume()) {
            SceneHandover::Show(*finer, m_scene, m_render);
        }
    }
    request.ApplyTo(m_scene);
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
        OverlayPainter::DrawStatus(m_render, m_scene, m_height - OverlayPainter::LabelTopMargin);
    }
    return m_render.ReadFrame();
}

} // namespace Corvane
