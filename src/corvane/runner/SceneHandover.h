#pragma once

#include "corvane/render/Render.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/Volume.h"

#include <cstddef>

namespace Corvane {

// The one start-up path of every program that draws: the volume from its source (or the default
// volume file), the scene's box and start table, and the renderer's textures; then, for every picture,
// the scene's state as the renderer draws it.
class SceneHandover {
public:
    // What a volume source is allowed: the renderer's texture limits within this memory budget.
    static constexpr std::size_t TextureMemoryBudget = std::size_t(2) << 30;

    // Needs a current context. source may be null for the default volume file. Returns the
    // volume's voxels along each axis.
    static Volume::Size Start(IVolumeSource* source, Scene& scene, Render& render);
    static void Upload(const Scene& scene, Render& render);
    static VolumeLimits Limits();
};

} // namespace Corvane
