#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/CropBox.h"

#include <array>

namespace Corvane {

// The crop box as the window shows it: its corners and the handles at the middle of its faces, in
// pointer coordinates (pixels from the window's top-left corner, y down, as GLUT reports the
// pointer), which handle lies under the pointer, and how far a pointer motion moves a face.
class CropBoxHandles {
public:
    // The pointer takes a handle within this many pixels of its middle.
    static constexpr float GrabRadius = 8.0f;
    // A face whose axis spans fewer pixels than this across the whole volume points nearly at the
    // eye; the pointer does not move it.
    static constexpr float ShortestAxisPixels = 10.0f;

    struct Point {
        float x;
        float y;
        // Normalised device depth: smaller is nearer the eye.
        float depth;
    };

    // modelToClip: the projection, view and model matrices' product.
    CropBoxHandles(const CropBox& box, const Vector3& volumeMin, const Vector3& volumeMax,
                   const Matrix4& modelToClip, int width, int height);

    // Corner c lies at the upper end of the crop box's axis a where bit a of c is set.
    const std::array<Point, 8>& Corners() const { return m_corners; }
    // Handle f sits at the middle of face f.
    const std::array<Point, CropBox::FaceCount>& Handles() const { return m_handles; }
    // The handle under the pointer at pixel (x, y), the nearest the eye where several are; -1 for
    // none.
    int HandleAt(int x, int y) const;
    // The change of face's fraction that a pointer motion of (dx, dy) pixels makes: the motion
    // projected on the face's axis as the window shows it at the face's middle.
    float FractionChange(int face, int dx, int dy) const;

private:
    Point Project(const CropBox::Fractions& fractions) const;
    CropBox::Fractions FaceMiddle(int face) const;

    CropBox m_box;
    Vector3 m_volumeMin;
    Vector3 m_volumeMax;
    Matrix4 m_modelToClip;
    int m_width;
    int m_height;
    std::array<Point, 8> m_corners;
    std::array<Point, CropBox::FaceCount> m_handles;
};

} // namespace Corvane
