#pragma once

#include "corvane/render/Render.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/Volume.h"

#include <cstddef>

namespace Corvane {

// The one start-up path of every program that draws: the volume from its source (or the default
// volume file), the scene's box and start table, and the renderer's textures; then, for every
// picture, the scene's state as the renderer draws it.
class SceneHandover {
public:
    // The memory budget unless the user sets one (--memory): what the textures may take.
    static constexpr std::size_t TextureMemoryBudget = std::size_t(2) << 30;

    struct VolumeShape {
        Volume::Size size;
        Volume::Spacing spacing;
        // Where the volume lies in model space.
        Vector3 boxMin;
        Vector3 boxMax;
    };

    // Needs a current context. source may be null for the default volume file.
    static VolumeShape Start(IVolumeSource* source, Scene& scene, Render& render);
    // The renderer's textures from this volume, for the scene as it is (a finer level that has
    // come in, say).
    static VolumeShape Show(const Volume& volume, Scene& scene, Render& render);
    static void Upload(const Scene& scene, Render& render);
    // The renderer's projection with the scene's framing after it: what the 3D view is drawn with.
    static Matrix4 Projection(const Scene& scene);
    // The renderer's texture limits within the source's memory budget (the default without one).
    static VolumeLimits Limits(const IVolumeSource* source);
};

} // namespace Corvane
