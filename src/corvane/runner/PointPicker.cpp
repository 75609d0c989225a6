/*
 * Turns the pointer into a ray and follows it on the CPU through codes read back from the texture.
 * The whole volume is read on each pick, so the pane is tested first. The shape has to match the
 * volume in the texture, as its size decides what is read.
 */
#include "corvane/runner/PointPicker.h"

#include "corvane/render/Render.h"
#include "corvane/render/VolumeReadBack.h"
#include "corvane/scene/PickingMarch.h"
#include "corvane/scene/PickingRay.h"

namespace Corvane {

std::optional<ScanPoint> PointPicker::Pick(const Scene& scene, const LinkedViews& views,
                                           const SceneHandover::VolumeShape& shape,
                                           int windowHeight) {
    const std::optional<ViewportLayout::Pane> pane = views.PaneAtPointer();
    if (!pane || pane->slice) {
        return std::nullopt;
    }
    const double x = views.PointerX() - pane->left + 0.5;
    // Rows are flipped to count from the bottom, and 0.5 aims at the pixel's centre: height 600,
    // pointer row 100 and pane bottom 200 give 499 - 200 + 0.5 = 299.5.
    const double y = (windowHeight - 1 - views.PointerY()) - pane->bottom + 0.5;
    const PickingRay ray =
        PickingRay::Through(SceneHandover::Projection(scene), scene.GetViewMatrix(),
                            scene.GetModelMatrix(), pane->width, pane->height, x, y);
    PickingMarch::Settings settings;
    settings.bboxMin = scene.GetBboxMin();
    settings.bboxMax = scene.GetBboxMax();
    settings.volumeBoxMin = shape.boxMin;
    settings.volumeBoxMax = shape.boxMax;
    settings.step = scene.GetStep();
    settings.steps = scene.GetSteps();
    settings.referenceStep = Render::ReferenceStep;
    const ValueMapping& mapping = scene.GetValueMapping();
    const PickingMarch march(VolumeReadBack::Codes(shape.size, mapping.BytesPerVoxel()), shape.size,
                             mapping, scene.TransferFunction().get());
    return march.FirstVisible(ray, settings);
}

} // namespace Corvane
