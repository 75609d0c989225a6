#include "corvane/runner/PointPicker.h"

#include "corvane/render/Render.h"
#include "corvane/render/VolumeReadBack.h"
#include "corvane/scene/PickingMarch.h"
#include "corvane/scene/PickingRay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane {

namespace {

// The march reads bytes and a table of their 256 densities. A scan's codes read back as bytes are
// their top eight bits, so its finer table is read where each byte's codes lie.
std::vector<float> ByteTable(const Scene& scene) {
    const float* table = scene.TransferFunction().get();
    const int densities = Scene::TransferFunctionEntries;
    const ValueMapping& mapping = scene.GetValueMapping();
    const double entryPerDensity = mapping.PositionScale() / (densities - 1);
    std::vector<float> bytes(4 * static_cast<std::size_t>(densities));
    for (int density = 0; density < densities; ++density) {
        const auto entry = static_cast<std::size_t>(std::lround(density * entryPerDensity));
        const auto clamped = std::min(entry, static_cast<std::size_t>(mapping.Entries() - 1));
        for (std::size_t channel = 0; channel < 4; ++channel) {
            bytes[4 * static_cast<std::size_t>(density) + channel] = table[4 * clamped + channel];
        }
    }
    return bytes;
}

} // namespace

std::optional<ScanPoint> PointPicker::Pick(const Scene& scene, const LinkedViews& views,
                                           const SceneHandover::VolumeShape& shape,
                                           int windowHeight) {
    const std::optional<ViewportLayout::Pane> pane = views.PaneAtPointer();
    if (!pane || pane->slice) {
        return std::nullopt;
    }
    const double x = views.PointerX() - pane->left + 0.5;
    const double y = (windowHeight - 1 - views.PointerY()) - pane->bottom + 0.5;
    const PickingRay ray =
        PickingRay::Through(Render::ProjectionMatrix(), scene.GetViewMatrix(),
                            scene.GetModelMatrix(), pane->width, pane->height, x, y);
    PickingMarch::Settings settings;
    settings.bboxMin = scene.GetBboxMin();
    settings.bboxMax = scene.GetBboxMax();
    settings.volumeBoxMin = shape.boxMin;
    settings.volumeBoxMax = shape.boxMax;
    settings.step = scene.GetStep();
    settings.steps = scene.GetSteps();
    settings.referenceStep = Render::ReferenceStep;
    const std::vector<float> table = ByteTable(scene);
    const PickingMarch march(VolumeReadBack::Densities(shape.size), shape.size, table.data());
    return march.FirstVisible(ray, settings);
}

} // namespace Corvane
