#pragma once

#include "corvane/math/Vector3.h"

namespace Corvane {

// The eye circling a fixed target at the origin: where it stands and which way is up. Turns move
// the eye about the target and keep its distance; only zooming changes the distance, and only
// between limits that keep the whole volume in front of the eye and large enough to see.
//
// Angles are in degrees. "Turning the object" by an angle about an axis of the view (x to the
// right of the screen, y up, z out of the screen) moves the eye the opposite way, so the volume
// seems to turn while the eye stays put on screen.
class Camera {
public:
    static constexpr float DefaultDistance = 2.0f;
    // The volume's bounding sphere has radius sqrt(3) / 2 and the near plane lies 0.1 ahead of the
    // eye: from 1 on, no part of the volume is behind the eye or cut by the near plane.
    static constexpr float NearestDistance = 1.0f;
    // At 6 the whole volume takes about a third of the window's height.
    static constexpr float FarthestDistance = 6.0f;
    // One wheel notch changes the distance by this factor.
    static constexpr float ZoomFactorPerNotch = 1.1f;
    // A trackball drag turns by the pointer's distance, not by time.
    static constexpr float TrackballDegreesPerPixel = 0.5f;

    Camera();

    const Vector3& Position() const { return m_position; }
    const Vector3& Target() const { return m_target; }
    const Vector3& Up() const { return m_up; }
    float Distance() const { return m_distance; }

    // The plain left drag: the eye turns about the world's vertical axis through the target;
    // a positive angle turns +Z towards -X (Matrix4::SetRotationY).
    void OrbitAboutVertical(float degrees);
    // Turns the object by degrees about viewAxis (view space, need not be unit length).
    void TurnObject(const Vector3& viewAxis, float degrees);
    // A pointer movement of (dx, dy) pixels, y growing downwards as GLUT reports it: the object
    // turns about the screen axis at right angles to the movement, so its front follows the
    // pointer, by TrackballDegreesPerPixel per pixel of distance.
    void Trackball(int dx, int dy);
    // Positive notches bring the eye closer, negative ones take it away, within the limits.
    void Zoom(int notches);
    // The eye this far from the target, in the same direction, within the zoom's limits.
    void SetDistance(float distance);
    // Puts the eye exactly where a saved view had it, bit for bit, so that the picture repeats.
    void Place(const Vector3& position, const Vector3& up, float distance);
    void Reset();

private:
    Vector3 ViewToWorld(const Vector3& viewAxis) const;
    void KeepOrthonormal();

    Vector3 m_position;
    Vector3 m_target;
    Vector3 m_up;
    float m_distance;
};

} // namespace Corvane
