#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/render/Render.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/Volume.h"

#include <array>
#include <optional>

namespace Corvane {

// The crop box in more detail than the volume, where the source has it: while the box cuts
// anything it is asked for its part, and when that comes in, the part replaces the volume in the
// renderer, placed where it lies, and the volume's voxels are kept aside (read back from the
// texture). The volume goes back when the box changes or the detail may not show. Only the 3D
// view's march reads the detail: slice views, the slice planes and picking need the whole volume,
// so the detail shows only where none of them does.
class DetailInBox {
public:
    // Once per frame before drawing. cropMin and cropMax are the crop box in model space; allowed
    // says whether the detail may show. Returns whether the renderer's volume changed.
    bool Update(IVolumeSource& source, Scene& scene, Render& render,
                const SceneHandover::VolumeShape& whole, const Vector3& cropMin,
                const Vector3& cropMax, bool allowed);
    // The whole volume back in the renderer, if the detail shows; the next Update asks again.
    void Restore(Scene& scene, Render& render);
    // A new volume has replaced the whole one: what was kept aside and asked for is stale.
    void Forget();
    // Whether the renderer holds the detail rather than the whole volume.
    bool Shown() const { return m_whole.has_value(); }

    // A model-space point as fractions 0 to 1 of the whole volume's box along its axes.
    static std::array<double, 3> Fractions(const Vector3& point,
                                           const SceneHandover::VolumeShape& whole);
    // The detail in the renderer in place of the volume, where it lies in the whole one.
    static void ShowInPlace(const IVolumeSource::Detail& detail, Scene& scene, Render& render,
                            const SceneHandover::VolumeShape& whole);

private:
    void PutBack(Scene& scene, Render& render);
    void Show(IVolumeSource::Detail& detail, Scene& scene, Render& render,
              const SceneHandover::VolumeShape& whole);

    // The box last asked for, in model space; none while the detail may not show.
    std::optional<std::array<Vector3, 2>> m_asked;
    // The whole volume while the detail shows.
    std::optional<Volume> m_whole;
};

} // namespace Corvane
