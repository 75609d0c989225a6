#include "corvane/scene/Camera.h"

#include "corvane/math/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

const float RadiansPerDegree = 3.1415927f / 180.0f;

// Rodrigues' formula: v turned right-handedly by angle about the unit axis.
Vector3 Rotate(const Vector3& v, const Vector3& unitAxis, float degrees) {
    const float radians = degrees * RadiansPerDegree;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return v * c + unitAxis.Cross(v) * s + unitAxis * (unitAxis.Dot(v) * (1.0f - c));
}

} // namespace

Camera::Camera() {
    Reset();
}

void Camera::Reset() {
    m_position = Vector3(0.0f, 0.0f, DefaultDistance);
    m_target = Vector3(0.0f, 0.0f, 0.0f);
    m_up = Vector3(0.0f, 1.0f, 0.0f);
    m_distance = DefaultDistance;
}

void Camera::OrbitAboutVertical(float degrees) {
    Matrix4 rotation;
    rotation.SetRotationY(degrees);
    m_position = rotation.TransformPoint(m_position);
    // The rotation leaves the default up (0, 1, 0) exactly as it is.
    m_up = rotation.TransformPoint(m_up);
}

void Camera::TurnObject(const Vector3& viewAxis, float degrees) {
    if (viewAxis.Length() == 0.0f || degrees == 0.0f) {
        return;
    }
    Vector3 axis = ViewToWorld(viewAxis);
    axis.Normalize();
    // The eye turns the other way round the target.
    m_position = m_target + Rotate(m_position - m_target, axis, -degrees);
    m_up = Rotate(m_up, axis, -degrees);
    KeepOrthonormal();
}

void Camera::Trackball(int dx, int dy) {
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    const float pixels = std::sqrt(fx * fx + fy * fy);
    // Screen y grows downwards: a movement up turns the front up, about the view's -x.
    TurnObject(Vector3(fy, fx, 0.0f), pixels * TrackballDegreesPerPixel);
}

void Camera::Zoom(int notches) {
    const float factor = std::pow(ZoomFactorPerNotch, static_cast<float>(-notches));
    SetDistance(m_distance * factor);
}

void Camera::Place(const Vector3& position, const Vector3& up, float distance) {
    m_position = position;
    m_up = up;
    m_distance = distance;
}

void Camera::SetDistance(float distance) {
    m_distance = std::clamp(distance, NearestDistance, FarthestDistance);
    Vector3 direction = m_position - m_target;
    direction.Normalize();
    m_position = m_target + direction * m_distance;
}

Vector3 Camera::ViewToWorld(const Vector3& viewAxis) const {
    Vector3 backward = m_position - m_target;
    backward.Normalize();
    Vector3 right = m_up.Cross(backward);
    right.Normalize();
    const Vector3 up = backward.Cross(right);
    return right * viewAxis.x + up * viewAxis.y + backward * viewAxis.z;
}

// Rounding in repeated turns would slowly change the distance and tilt up off the view plane.
void Camera::KeepOrthonormal() {
    Vector3 backward = m_position - m_target;
    backward.Normalize();
    m_position = m_target + backward * m_distance;
    m_up = m_up - backward * backward.Dot(m_up);
    m_up.Normalize();
}

} // namespace Corvane
