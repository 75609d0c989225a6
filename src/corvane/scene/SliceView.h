#pragma once

#include "corvane/scene/ScanPoint.h"
#include "corvane/scene/SliceOrientation.h"
#include "corvane/volume/Volume.h"

#include <array>
#include <string>

namespace Corvane {

// How a slice view places its plane in its pane, radiologically: in axial and coronal views the
// patient's right is on the viewer's left; axial views have the front up, coronal and sagittal
// views the head; sagittal views have the front on the viewer's left, as seen from the patient's
// left. The slice keeps its proportions in millimetres, as large as the pane allows and centred.
// Pane coordinates are pixels from the pane's lower-left corner, pixel centres at half numbers.
class SliceView {
public:
    SliceView(SliceOrientation orientation, const Volume::Size& size,
              const Volume::Spacing& spacing, int paneWidth, int paneHeight);

    static const char* Name(SliceOrientation orientation);
    // The volume axis across the plane, and the ones that run to the right and up on screen.
    static int NormalAxis(SliceOrientation orientation);
    int NormalAxis() const { return NormalAxis(m_orientation); }
    int RightAxis() const { return m_rightAxis; }
    int UpAxis() const { return m_upAxis; }
    // Whether the index along the right (up) axis grows toward the right (top) of the pane.
    bool RightIncreasing() const { return m_rightIncreasing; }
    bool UpIncreasing() const { return m_upIncreasing; }

    // The rectangle the slice takes, in pane pixels.
    double PictureLeft() const { return m_pictureLeft; }
    double PictureBottom() const { return m_pictureBottom; }
    double PictureWidth() const { return m_pictureWidth; }
    double PictureHeight() const { return m_pictureHeight; }

    // The point of slice sliceIndex under pane point (x, y).
    ScanPoint PointAt(double x, double y, double sliceIndex) const;
    // Where a point of the volume shows in the pane, whatever its slice.
    std::array<double, 2> PixelOf(const ScanPoint& point) const;
    // The texture coordinate (0 to 1 over the volume's outer faces) of a point.
    ScanPoint TextureCoordinate(const ScanPoint& point) const;
    // "Axial 129/256": the slice's number from 1 of all.
    std::string Title(int sliceIndex) const;
    // "128.0 mm": its distance from the first slice.
    std::string Position(int sliceIndex) const;

private:
    // From 0 at the picture's left (or bottom) edge to 1 at its other edge, to an index.
    double IndexAlong(int axis, bool increasing, double fraction) const;
    double FractionOf(int axis, bool increasing, double index) const;

    SliceOrientation m_orientation;
    Volume::Size m_size;
    Volume::Spacing m_spacing;
    int m_rightAxis;
    int m_upAxis;
    bool m_rightIncreasing;
    bool m_upIncreasing;
    double m_pictureLeft;
    double m_pictureBottom;
    double m_pictureWidth;
    double m_pictureHeight;
};

} // namespace Corvane
