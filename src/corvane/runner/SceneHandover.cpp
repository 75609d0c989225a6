#include "corvane/runner/SceneHandover.h"

#include <optional>

namespace Corvane {

VolumeLimits SceneHandover::Limits(const IVolumeSource* source) {
    VolumeLimits limits;
    limits.largestSide = Render::LargestVolumeSide();
    const std::size_t budget = source == nullptr ? TextureMemoryBudget : source->MemoryBudget();
    const int voxelBytes = source == nullptr ? 1 : source->BytesPerVoxel();
    limits.largestVoxelCount = budget / Render::TextureBytesFor(voxelBytes);
    return limits;
}

// The volume's voxels live only until the renderer has made its textures.
SceneHandover::VolumeShape SceneHandover::Start(IVolumeSource* source, Scene& scene,
                                                Render& render) {
    const Volume volume = source == nullptr ? Volume(scene.LoadVolume(Volume::DefaultVoxelCount))
                                            : source->Load(Limits(source));
    scene.SetBoundingBox(volume.BoxMin(), volume.BoxMax());
    scene.SetValueMapping(volume.Mapping());
    if (source != nullptr) {
        if (const std::optional<ValueMapping> windowed = source->WindowedBytes()) {
            scene.SetStartWindow(*windowed, source->ProjectionWindow());
        }
        if (const std::optional<WindowLevel> slices = source->SliceWindow()) {
            scene.SetStartSliceWindow(*slices);
        }
        scene.SetStartTable(source->StartTable());
    }
    scene.BuildTransferFunction();
    if (source != nullptr) {
        source->BuildingTextures();
    }
    const VolumeShape shape = Show(volume, scene, render);
    if (source != nullptr) {
        source->Ready();
    }
    return shape;
}

SceneHandover::VolumeShape SceneHandover::Show(const Volume& volume, Scene& scene, Render& render) {
    render.SetVoxelBytes(volume.BytesPerVoxel());
    render.Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(),
                scene.TransferFunction(), scene.TableEntries(), scene.GetStep(), scene.GetSteps(),
                scene.GetCameraModelPosition(), scene.GetViewMatrix(), scene.GetModelMatrix(),
                scene.GetBboxMin(), scene.GetBboxMax());
    render.SetVolumeBox(volume.BoxMin(), volume.BoxMax());
    return {volume.GetSize(), volume.GetSpacing(), volume.BoxMin(), volume.BoxMax()};
}

void SceneHandover::Upload(const Scene& scene, Render& render) {
    render.UpdateTransferFunction();
    render.SetStep(scene.GetStep());
    render.SetSteps(scene.GetSteps());
    render.SetCamera(scene.GetCameraModelPosition(), scene.GetViewMatrix());
    render.SetModelMatrix(scene.GetModelMatrix());
    render.SetFraming(scene.GetFraming().Matrix());
    render.SetBoundingBox(scene.GetBboxMin(), scene.GetBboxMax());
    render.SetMaximumIntensity(scene.MaximumIntensityShown());
    render.SetDensityWindow(scene.GetDensityWindowMin(), scene.GetDensityWindowMax());
}

Matrix4 SceneHandover::Projection(const Scene& scene) {
    return scene.GetFraming().Matrix() * Render::ProjectionMatrix();
}

} // namespace Corvane
