/*
 * Draws one volume with VTK into an off-screen window and hands back the pixels. The constructor
 * only stores what the pictures have in common; Draw then builds a whole VTK pipeline for each
 * call, from image, table and shading through mapper, light and camera to the window, and reads
 * the result back. Nothing of that pipeline outlives the call, so pictures do not affect one
 * another, at the cost of copying the voxels each time.
 */
#include "VtkPeer.h"

#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkLight.h>
#include <vtkNew.h>
#include <vtkPiecewiseFunction.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>
#include <vtkWindowToImageFilter.h>

#include <cstring>

namespace Corvane {

namespace {

const int TableEntries = 256;

// Voxel i's centre lies at (i + 0.5) / n of the box along each axis, as the viewer's texture has
// it.
vtkNew<vtkImageData> ImageOf(const Volume& volume) {
    vtkNew<vtkImageData> image;
    image->SetDimensions(volume.Width(), volume.Height(), volume.Depth());
    const Vector3 boxMin = volume.BoxMin();
    const Vector3 boxMax = volume.BoxMax();
    // The box is divided by the voxel count, not by the count less one: a side from -1 to 1 with 4
    // voxels has spacing 0.5, and the origin below puts the first centre at -0.75.
    const double spacing[3] = {(boxMax.x - boxMin.x) / volume.Width(),
                               (boxMax.y - boxMin.y) / volume.Height(),
                               (boxMax.z - boxMin.z) / volume.Depth()};
    image->SetSpacing(spacing);
    image->SetOrigin(boxMin.x + 0.5 * spacing[0], boxMin.y + 0.5 * spacing[1],
                     boxMin.z + 0.5 * spacing[2]);
    image->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
    // One byte per voxel goes over in a single block, so the volume must have x fastest, then y,
    // then z, as VTK stores it.
    std::memcpy(image->GetScalarPointer(), volume.Voxels().get(), volume.VoxelCount());
    return image;
}

} // namespace

// The table is copied but the volume is held by reference, so the volume must outlive the peer.
VtkPeer::VtkPeer(const Volume& volume, const std::vector<float>& table, float referenceStep,
                 const Shading& shading)
    : m_volume(volume), m_table(table), m_referenceStep(referenceStep), m_shading(shading) {}

std::vector<unsigned char> VtkPeer::Draw(const View& view, float step, const Vector3& background,
                                         int width, int height) const {
    vtkNew<vtkImageData> image = ImageOf(m_volume);

    // One point per entry: both sides then interpolate linearly between the same values.
    vtkNew<vtkColorTransferFunction> colours;
    vtkNew<vtkPiecewiseFunction> opacities;
    for (int entry = 0; entry < TableEntries; ++entry) {
        // Four floats per entry: the table must hold at least 1024 floats, which is not checked
        // here.
        const float* rgba = m_table.data() + 4 * entry;
        colours->AddRGBPoint(entry, rgba[0], rgba[1], rgba[2]);
        opacities->AddPoint(entry, rgba[3]);
    }

    vtkNew<vtkVolumeProperty> property;
    property->SetColor(colours);
    property->SetScalarOpacity(opacities);
    // VTK rescales opacity from this distance to the actual step: 0.5 per reference step becomes
    // about 0.29 at half that step.
    property->SetScalarOpacityUnitDistance(m_referenceStep);
    property->SetInterpolationTypeToLinear();
    property->ShadeOn();
    property->SetAmbient(m_shading.ambient);
    property->SetDiffuse(m_shading.diffuse);
    property->SetSpecular(m_shading.specular);
    property->SetSpecularPower(m_shading.specularPower);

    vtkNew<vtkFixedPointVolumeRayCastMapper> mapper;
    mapper->SetInputData(image);
    // Without these settings VTK may choose its own step or cast fewer rays than pixels; an image
    // sample distance of 1 gives one ray per pixel.
    mapper->SetAutoAdjustSampleDistances(0);
    mapper->SetLockSampleDistanceToInputSpacing(0);
    mapper->SetSampleDistance(step);
    mapper->SetImageSampleDistance(1.0);

    vtkNew<vtkVolume> actor;
    actor->SetMapper(mapper);
    actor->SetProperty(property);

    vtkNew<vtkRenderer> renderer;
    renderer->AddVolume(actor);
    renderer->SetBackground(background.x, background.y, background.z);
    // The viewer's headlight. VTK's own has no ambient colour, which would drop the ambient term.
    vtkNew<vtkLight> headlight;
    headlight->SetLightTypeToHeadlight();
    headlight->SetAmbientColor(1.0, 1.0, 1.0);
    headlight->SetDiffuseColor(1.0, 1.0, 1.0);
    headlight->SetSpecularColor(1.0, 1.0, 1.0);
    // With a light of its own the renderer does not create its default one.
    renderer->AddLight(headlight);
    vtkCamera* camera = renderer->GetActiveCamera();
    camera->SetPosition(view.eye.x, view.eye.y, view.eye.z);
    camera->SetFocalPoint(view.target.x, view.target.y, view.target.z);
    camera->SetViewUp(view.up.x, view.up.y, view.up.z);
    camera->SetViewAngle(view.viewAngleDegrees);
    camera->SetClippingRange(view.nearPlane, view.farPlane);

    vtkNew<vtkRenderWindow> window;
    window->SetOffScreenRendering(1);
    window->SetSize(width, height);
    window->AddRenderer(renderer);
    window->Render();

    vtkNew<vtkWindowToImageFilter> capture;
    capture->SetInput(window);
    capture->SetInputBufferTypeToRGB();
    capture->ReadFrontBufferOff();
    capture->Update();
    const auto* pixels =
        static_cast<const unsigned char*>(capture->GetOutput()->GetScalarPointer());
    // The pixels belong to the capture filter, so they are copied before it is destroyed on
    // return.
    return std::vector<unsigned char>(pixels,
                                      pixels + static_cast<std::size_t>(width) * height * 3);
}

} // namespace Corvane
