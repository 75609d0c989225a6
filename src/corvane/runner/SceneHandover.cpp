#include "corvane/runner/SceneHandover.h"

namespace Corvane {

VolumeLimits SceneHandover::Limits() {
    VolumeLimits limits;
    limits.largestSide = Render::LargestVolumeSide();
    limits.largestVoxelCount = TextureMemoryBudget / Render::TextureBytesPerVoxel;
    return limits;
}

// The volume's voxels live only until the renderer has made its textures.
Volume::Size SceneHandover::Start(IVolumeSource* source, Scene& scene, Render& render) {
    const Volume volume = source == nullptr ? Volume(scene.LoadVolume(Volume::DefaultVoxelCount))
                                            : source->Load(Limits());
    scene.SetBoundingBox(volume.BoxMin(), volume.BoxMax());
    if (source != nullptr) {
        scene.SetStartTable(source->StartTable());
    }
    const boost::shared_array<float> transferFunction = scene.BuildTransferFunction();
    if (source != nullptr) {
        source->BuildingTextures();
    }
    render.Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(), transferFunction,
                Scene::TransferFunctionEntries, scene.GetStep(), scene.GetSteps(),
                scene.GetCameraModelPosition(), scene.GetViewMatrix(), scene.GetModelMatrix(),
                scene.GetBboxMin(), scene.GetBboxMax());
    render.SetVolumeBox(volume.BoxMin(), volume.BoxMax());
    if (source != nullptr) {
        source->Ready();
    }
    return volume.GetSize();
}

void SceneHandover::Upload(const Scene& scene, Render& render) {
    render.UpdateTransferFunction();
    render.SetStep(scene.GetStep());
    render.SetSteps(scene.GetSteps());
    render.SetCamera(scene.GetCameraModelPosition(), scene.GetViewMatrix());
    render.SetModelMatrix(scene.GetModelMatrix());
    render.SetBoundingBox(scene.GetBboxMin(), scene.GetBboxMax());
    render.SetMaximumIntensity(scene.GetTable() == TransferTable::MaximumIntensity);
    render.SetDensityWindow(scene.GetDensityWindowMin(), scene.GetDensityWindowMax());
}

} // namespace Corvane
