#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/Camera.h"

#include <array>

namespace Corvane {

// Where the 3D view's picture sits in its pane beyond what the eye's distance does: a
// magnification about the pane's centre and a pan, both applied after the projection, so the
// eye, the rays and the orbit stay as they were. The wheel moves the eye first (Camera's limits);
// past the nearest distance it magnifies, up to 20 times the start's size in all, and zooming out
// undoes the magnification before the eye moves back. The pan keeps the point at the pane's centre
// there as the zoom changes.
class ViewFraming {
public:
    static constexpr float LargestMagnification = 10.0f;
    // The wheel's limits: the start's picture this many times larger at most, and smaller.
    static constexpr float LargestZoom =
        Camera::DefaultDistance / Camera::NearestDistance * LargestMagnification;
    static constexpr float SmallestZoom = Camera::DefaultDistance / Camera::FarthestDistance;
    // Beyond this, in device coordinates, no part of the volume is left in the pane at any zoom.
    static constexpr float LargestPan = 2.0f * LargestZoom;
    // How much of the pane the framed box takes along its longer side.
    static constexpr float FramedShare = 0.95f;

    float Magnification() const { return m_magnification; }
    // The pan in normalised device coordinates of the pane (its width and height are 2).
    const std::array<float, 2>& Pan() const { return m_pan; }
    // What follows the projection: clip coordinates scaled about the centre, then moved by the pan.
    Matrix4 Matrix() const;

    // Wheel notches on camera, positive ones zooming in.
    void Zoom(Camera& camera, int notches);
    // The zoom as --zoom gives it: the start's picture this many times larger (1/3 to 20).
    void SetZoom(Camera& camera, float factor);
    // Moves the picture with the pointer, (dx, dy) pixels as GLUT counts them (y downwards), as
    // far as LargestPan.
    void PanBy(int dx, int dy, int paneWidth, int paneHeight);
    // The box (model space) filling the pane along its longer side, in the middle, seen through
    // projection (the renderer's, unframed) and model: the eye moves back first if the box does
    // not fit at its distance.
    void FrameBox(Camera& camera, const Matrix4& projection, const Matrix4& model,
                  const Vector3& boxMin, const Vector3& boxMax);
    // Within the limits.
    void Set(float magnification, const std::array<float, 2>& pan);
    void Reset();

private:
    // The picture's size against the start's.
    static float ZoomOf(const Camera& camera, float magnification);
    // Keeps the point at the pane's centre where it was after the zoom went from before to now.
    void ScalePan(float before, float now);
    void SetPan(float x, float y);

    float m_magnification = 1.0f;
    std::array<float, 2> m_pan{0.0f, 0.0f};
};

} // namespace Corvane
