#include "corvane/scene/ViewFraming.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// The box's corners as the eye sees them: the lowest and highest device x and y.
struct DeviceExtent {
    float left;
    float right;
    float bottom;
    float top;
};

DeviceExtent ExtentOf(const Camera& camera, const Matrix4& projection, const Matrix4& model,
                      const Vector3& boxMin, const Vector3& boxMax) {
    Matrix4 view;
    view.SetLookAt(camera.Position(), camera.Target(), camera.Up());
    const Matrix4 modelToClip = projection * view * model;
    DeviceExtent extent{1e30f, -1e30f, 1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 point((corner & 1) != 0 ? boxMax.x : boxMin.x,
                            (corner & 2) != 0 ? boxMax.y : boxMin.y,
                            (corner & 4) != 0 ? boxMax.z : boxMin.z);
        const Vector3 device = modelToClip.ProjectPoint(point);
        extent.left = std::min(extent.left, device.x);
        extent.right = std::max(extent.right, device.x);
        extent.bottom = std::min(extent.bottom, device.y);
        extent.top = std::max(extent.top, device.y);
    }
    return extent;
}

// The magnification at which the extent takes FramedShare of the pane along its longer side.
float FillingMagnification(const DeviceExtent& extent) {
    const float longer = std::max(extent.right - extent.left, extent.top - extent.bottom);
    return 2.0f * ViewFraming::FramedShare / std::max(longer, 1e-6f);
}

} // namespace

Matrix4 ViewFraming::Matrix() const {
    Matrix4 scale;
    scale.SetScale(Vector3(m_magnification, m_magnification, 1.0f));
    // In clip space a translation is multiplied by w: the picture moves by the pan after the
    // perspective division.
    Matrix4 pan;
    pan.SetTranslation(Vector3(m_pan[0], m_pan[1], 0.0f));
    return pan * scale;
}

float ViewFraming::ZoomOf(const Camera& camera, float magnification) {
    return Camera::DefaultDistance / camera.Distance() * magnification;
}

void ViewFraming::ScalePan(float before, float now) {
    SetPan(m_pan[0] * now / before, m_pan[1] * now / before);
}

void ViewFraming::SetPan(float x, float y) {
    m_pan = {std::clamp(x, -LargestPan, LargestPan), std::clamp(y, -LargestPan, LargestPan)};
}

// A whole event's notches go one way: the eye's, as they always went, unless the eye is already
// at its nearest (in) or the picture is magnified (out); what the limits leave is dropped.
void ViewFraming::Zoom(Camera& camera, int notches) {
    const float before = ZoomOf(camera, m_magnification);
    const float factor = std::pow(Camera::ZoomFactorPerNotch, static_cast<float>(notches));
    if (notches > 0 && camera.Distance() <= Camera::NearestDistance) {
        m_magnification = std::min(LargestMagnification, m_magnification * factor);
    } else if (notches < 0 && m_magnification > 1.0f) {
        m_magnification = std::max(1.0f, m_magnification * factor);
    } else {
        camera.Zoom(notches);
    }
    ScalePan(before, ZoomOf(camera, m_magnification));
}

void ViewFraming::SetZoom(Camera& camera, float factor) {
    const float before = ZoomOf(camera, m_magnification);
    const float nearestZoom = Camera::DefaultDistance / Camera::NearestDistance;
    camera.SetDistance(Camera::DefaultDistance / std::min(factor, nearestZoom));
    m_magnification = std::clamp(factor / nearestZoom, 1.0f, LargestMagnification);
    ScalePan(before, ZoomOf(camera, m_magnification));
}

void ViewFraming::PanBy(int dx, int dy, int paneWidth, int paneHeight) {
    SetPan(m_pan[0] + 2.0f * static_cast<float>(dx) / static_cast<float>(std::max(paneWidth, 1)),
           m_pan[1] - 2.0f * static_cast<float>(dy) / static_cast<float>(std::max(paneHeight, 1)));
}

void ViewFraming::FrameBox(Camera& camera, const Matrix4& projection, const Matrix4& model,
                           const Vector3& boxMin, const Vector3& boxMax) {
    float filling = FillingMagnification(ExtentOf(camera, projection, model, boxMin, boxMax));
    // A box larger than the pane at this distance: the eye moves back as far as that takes, within
    // its limits (a few rounds, the perspective being no plain scale), and the rest is
    // magnification, never below 1.
    for (int round = 0; round < 4 && filling < 1.0f; ++round) {
        camera.SetDistance(camera.Distance() / filling);
        filling = FillingMagnification(ExtentOf(camera, projection, model, boxMin, boxMax));
    }
    const DeviceExtent extent = ExtentOf(camera, projection, model, boxMin, boxMax);
    m_magnification = std::clamp(filling, 1.0f, LargestMagnification);
    SetPan(-m_magnification * 0.5f * (extent.left + extent.right),
           -m_magnification * 0.5f * (extent.bottom + extent.top));
}

void ViewFraming::Set(float magnification, const std::array<float, 2>& pan) {
    m_magnification = std::clamp(magnification, 1.0f, LargestMagnification);
    SetPan(pan[0], pan[1]);
}

void ViewFraming::Reset() {
    m_magnification = 1.0f;
    m_pan = {0.0f, 0.0f};
}

} // namespace Corvane
