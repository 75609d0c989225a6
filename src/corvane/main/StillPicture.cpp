/*
 * Draws pictures of one volume offscreen, with the image returned as bytes. The constructor loads
 * the volume, waits for the finest detail to be had, keeps a copy of the untouched scene and
 * applies the first request. Each later Request starts again from that copy, and Draw starts from
 * the view the last Request captured, so neither depends on the calls before it.
 */
#include "corvane/main/StillPicture.h"

#include "corvane/runner/DetailInBox.h"
#include "corvane/runner/OverlayPainter.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/VolumeCuts.h"

#include <chrono>
#include <optional>
#include <thread>

namespace Corvane {

namespace {

// The frame time the overlay reports for a picture that has no frames before it.
const float OverlayFrameSeconds = 0.0f;
// The pause between two looks at a loader that is still at work.
const int LoadingPollMilliseconds = 50;

} // namespace

StillPicture::StillPicture(IVolumeSource* source, const ViewRequest& request)
    : m_width(request.Width()), m_height(request.Height()), m_render(m_width, m_height),
      m_layoutPainter(m_width, m_height) {
    SceneHandover::VolumeShape shape = SceneHandover::Start(source, m_scene, m_render);
    m_views.Resize(m_width, m_height);
    m_views.SetVolume(shape.size, shape.spacing);
    // The layout must be known before the test below, since only the single view asks for a box's
    // detail.
    request.ApplyTo(m_views);
    // A crop box in the single 3D view comes at its own finest level that fits, in place of the
    // volume; else a pyramid's finest level that fits comes in behind its coarsest. A picture
    // waits for either.
    const bool boxShown = source != nullptr && m_views.GetLayout() == ViewLayout::Single &&
                          ShowBoxDetail(*source, shape, CutsFor(request, shape));
    if (source != nullptr && !boxShown) {
        std::optional<Volume> finer = source->TakeFinerVolume();
        // The first call above may be what starts the load. The loop also ends when a load fails,
        // and the picture then keeps the volume it has.
        while (!finer && source->Loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(LoadingPollMilliseconds));
            finer = source->TakeFinerVolume();
        }
        if (finer) {
            // The finer volume has its own size, so the shape used for views and cuts is replaced
            // with it.
            shape = SceneHandover::Show(*finer, m_scene, m_render);
        }
    }
    m_shape = shape;
    m_layoutPainter.Init();
    // Copied once the volume is final and before Request changes the scene.
    m_startScene = m_scene;
    Request(request);
}

void StillPicture::Request(const ViewRequest& request,
                           const std::optional<ValueMapping>& windowedBytes) {
    // The table array is shared with the start scene and the renderer: Reset writes it anew.
    m_scene = m_startScene;
    if (windowedBytes) {
        m_scene.SetStartWindow(*windowedBytes);
    }
    m_scene.Reset();
    // A fresh object, so that nothing set by an earlier request carries over.
    m_views = LinkedViews();
    m_views.Resize(m_width, m_height);
    m_views.SetVolume(m_shape.size, m_shape.spacing);
    request.ApplyTo(m_scene);
    request.ApplyTo(m_views);
    // Set once: the per-picture upload leaves the cuts alone.
    const VolumeCuts cuts = CutsFor(request, m_shape);
    m_render.SetCropBox(cuts.BoxModelMin(), cuts.BoxModelMax());
    m_render.SetClipPlane(cuts.Plane().Kept());
    m_cutLines = cuts.StatusLines();
    // Taken after the request is applied; Draw returns to it for every picture.
    m_requestedView = m_scene.CaptureView();
}

VolumeCuts StillPicture::CutsFor(const ViewRequest& request,
                                 const SceneHandover::VolumeShape& shape) const {
    VolumeCuts cuts;
    cuts.SetVolume(m_scene.GetBboxMin(), m_scene.GetBboxMax(), shape.size);
    cuts.Apply(request);
    return cuts;
}

bool StillPicture::ShowBoxDetail(IVolumeSource& source, const SceneHandover::VolumeShape& whole,
                                 const VolumeCuts& cuts) {
    source.RequestDetail(DetailInBox::Fractions(cuts.BoxModelMin(), whole),
                         DetailInBox::Fractions(cuts.BoxModelMax(), whole));
    std::optional<IVolumeSource::Detail> detail = source.TakeDetail();
    // When the source has nothing finer for the box, DetailLoading is false at once and nothing is
    // waited for.
    while (!detail && source.DetailLoading()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(LoadingPollMilliseconds));
        detail = source.TakeDetail();
    }
    if (detail) {
        DetailInBox::ShowInPlace(*detail, m_scene, m_render, whole);
    }
    // On false the constructor turns to the finer whole volume instead.
    return detail.has_value();
}

float StillPicture::TurntableDegrees(int index, int frames) {
    // Frame 9 of 36 is at 90 degrees. The last, 35, is at 350, so a repeated turn does not show
    // the start twice. frames must not be 0.
    return 360.0f * static_cast<float>(index) / static_cast<float>(frames);
}

std::vector<unsigned char> StillPicture::Draw(float turnDegrees, bool overlay) {
    // Turns do not add up: drawing at 10 and then at 20 degrees gives a picture at 20, not 30.
    m_scene.ApplyView(m_requestedView);
    m_scene.TurnHorizontally(turnDegrees);
    m_render.Reshape(m_width, m_height);
    m_render.Clear();
    SceneHandover::Upload(m_scene, m_render);
    if (m_views.GetLayout() == ViewLayout::Single) {
        m_render.Draw();
    } else {
        // The painter gets the 3D drawing as a callback, so it decides when that view is drawn
        // among the slices.
        m_layoutPainter.Draw(m_render, m_scene, m_views, [this] {
            m_render.Clear();
            m_render.Draw();
        });
    }
    if (overlay) {
        const ViewportLayout::Rectangle area = m_views.OverlayArea();
        OverlayPainter::DrawStatistics(m_render, m_scene, OverlayFrameSeconds,
                                       area.left + area.width, area.bottom);
        OverlayPainter::DrawStatus(
            m_render,
            TextLayout::StatusLines(m_views, OverlayPainter::StatusLines(m_scene, m_cutLines)));
    }
    return m_render.ReadFrame();
}

} // namespace Corvane
