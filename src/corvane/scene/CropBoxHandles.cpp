/*
 * Projects a crop box's corners and face middles to window pixels once, at construction, then
 * answers which handle is under the pointer and what change of fraction a drag stands for. It
 * works on its own copies, so a changed box, matrix or window size needs a new object.
 */
#include "corvane/scene/CropBoxHandles.h"

#include <cmath>

namespace Corvane {

namespace {

// The pointer's pixel (x, y) covers x to x + 1.
const float PixelMiddle = 0.5f;
// How far along an axis, in fractions, the screen's direction of the axis is measured.
const float AxisProbe = 0.01f;

} // namespace

CropBoxHandles::CropBoxHandles(const CropBox& box, const Vector3& volumeMin,
                               const Vector3& volumeMax, const Matrix4& modelToClip, int width,
                               int height)
    : m_box(box), m_volumeMin(volumeMin), m_volumeMax(volumeMax), m_modelToClip(modelToClip),
      m_width(width), m_height(height), m_corners(), m_handles() {
    for (int corner = 0; corner < 8; ++corner) {
        CropBox::Fractions fractions{};
        for (int axis = 0; axis < CropBox::AxisCount; ++axis) {
            const bool upper = (corner >> axis & 1) != 0;
            fractions[axis] = upper ? box.Upper()[axis] : box.Lower()[axis];
        }
        m_corners[corner] = Project(fractions);
    }
    for (int face = 0; face < CropBox::FaceCount; ++face) {
        m_handles[face] = Project(FaceMiddle(face));
    }
}

CropBox::Fractions CropBoxHandles::FaceMiddle(int face) const {
    CropBox::Fractions fractions{};
    for (int axis = 0; axis < CropBox::AxisCount; ++axis) {
        fractions[axis] = 0.5f * (m_box.Lower()[axis] + m_box.Upper()[axis]);
    }
    fractions[CropBox::AxisOf(face)] = m_box.FaceFraction(face);
    return fractions;
}

CropBoxHandles::Point CropBoxHandles::Project(const CropBox::Fractions& fractions) const {
    const Vector3 device =
        m_modelToClip.ProjectPoint(CropBox::ModelPoint(fractions, m_volumeMin, m_volumeMax));
    // Device coordinates run from -1 to 1 with y up, so y is flipped: in an 800 by 600 window, (0,
    // 0.5) lands at (400, 150).
    return Point{0.5f * (device.x + 1.0f) * static_cast<float>(m_width),
                 0.5f * (1.0f - device.y) * static_cast<float>(m_height), device.z};
}

int CropBoxHandles::HandleAt(int x, int y) const {
    const float pointerX = static_cast<float>(x) + PixelMiddle;
    const float pointerY = static_cast<float>(y) + PixelMiddle;
    int found = -1;
    for (int face = 0; face < CropBox::FaceCount; ++face) {
        const Point& handle = m_handles[face];
        const float distance = std::hypot(handle.x - pointerX, handle.y - pointerY);
        // Among the handles in reach the smallest depth wins, even if another is closer to the
        // pointer; at equal depth the lower face number stays.
        if (distance <= GrabRadius && (found < 0 || handle.depth < m_handles[found].depth)) {
            found = face;
        }
    }
    return found;
}

float CropBoxHandles::FractionChange(int face, int dx, int dy) const {
    CropBox::Fractions probe = FaceMiddle(face);
    probe[CropBox::AxisOf(face)] += AxisProbe;
    const Point moved = Project(probe);
    const Point& handle = m_handles[face];
    // Pixels per whole fraction along the axis.
    const float axisX = (moved.x - handle.x) / AxisProbe;
    const float axisY = (moved.y - handle.y) / AxisProbe;
    const float squared = axisX * axisX + axisY * axisY;
    // This also keeps the division below from zero; with an axis of 5 pixels, one pixel of drag
    // along it would already move the face by 0.2.
    if (squared < ShortestAxisPixels * ShortestAxisPixels) {
        return 0.0f;
    }
    // Dividing by the squared length turns pixels into fractions: an axis of (200, 0) and a drag
    // of (20, 5) give 4000 / 40000 = 0.1.
    return (static_cast<float>(dx) * axisX + static_cast<float>(dy) * axisY) / squared;
}

} // namespace Corvane
