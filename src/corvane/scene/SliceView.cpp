/*
 * Maps between pane pixels and voxel indices for one slice orientation. PlacementOf settles which
 * axis lies across the plane, which ones run right and up, and in which direction; the constructor
 * keeps the last two and fits the picture's rectangle into the pane. PointAt and PixelOf go
 * opposite ways through that rectangle, by way of IndexAlong and FractionOf, so those two must
 * stay each other's inverse.
 */
#include "corvane/scene/SliceView.h"

#include <algorithm>
#include <cstdio>

namespace Corvane {

namespace {

// The volume's axes: x grows toward the patient's right, y toward the back, z toward the feet.
constexpr int AxisX = 0;
constexpr int AxisY = 1;
constexpr int AxisZ = 2;

// The three axes must be a permutation of x, y and z: PointAt relies on it to fill each component
// of its point.
struct Placement {
    int normal;
    int right;
    bool rightIncreasing;
    int up;
    bool upIncreasing;
};

Placement PlacementOf(SliceOrientation orientation) {
    switch (orientation) {
    case SliceOrientation::Axial:
        // The patient's left (falling x) to the right, the front (falling y) up.
        return {AxisZ, AxisX, false, AxisY, false};
    case SliceOrientation::Coronal:
        // The patient's left to the right, the head (falling z) up.
        return {AxisY, AxisX, false, AxisZ, false};
    // Leaves the switch so that the return below covers the remaining path out of the function.
    case SliceOrientation::Sagittal:
        break;
    }
    // The back (growing y) to the right, the head up.
    return {AxisX, AxisY, true, AxisZ, false};
}

double Extent(const Volume::Size& size, const Volume::Spacing& spacing, int axis) {
    const std::size_t index = static_cast<std::size_t>(axis);
    return static_cast<double>(size[index]) * static_cast<double>(spacing[index]);
}

} // namespace

SliceView::SliceView(SliceOrientation orientation, const Volume::Size& size,
                     const Volume::Spacing& spacing, int paneWidth, int paneHeight)
    : m_orientation(orientation), m_size(size), m_spacing(spacing) {
    const Placement placement = PlacementOf(orientation);
    m_rightAxis = placement.right;
    m_upAxis = placement.up;
    m_rightIncreasing = placement.rightIncreasing;
    m_upIncreasing = placement.upIncreasing;
    const double across = Extent(size, spacing, m_rightAxis);
    const double upward = Extent(size, spacing, m_upAxis);
    // The smaller ratio fits both directions: a 256 by 256 mm slice in an 800 by 600 pane gets
    // 2.34375 pixels per mm, a 600 by 600 picture with 100 pixels free at each side.
    const double scale = std::min(paneWidth / across, paneHeight / upward);
    m_pictureWidth = across * scale;
    m_pictureHeight = upward * scale;
    m_pictureLeft = (paneWidth - m_pictureWidth) / 2.0;
    m_pictureBottom = (paneHeight - m_pictureHeight) / 2.0;
}

const char* SliceView::Name(SliceOrientation orientation) {
    switch (orientation) {
    case SliceOrientation::Axial:
        return "Axial";
    case SliceOrientation::Coronal:
        return "Coronal";
    case SliceOrientation::Sagittal:
        break;
    }
    return "Sagittal";
}

int SliceView::NormalAxis(SliceOrientation orientation) {
    return PlacementOf(orientation).normal;
}

// Whole indices are voxel centres, so the outer faces lie half a voxel further out: over 256
// voxels, fractions 0 to 1 run from -0.5 to 255.5, or back again when the index falls. Nothing is
// clamped, so a pane point beside the picture gives an index outside the volume.
double SliceView::IndexAlong(int axis, bool increasing, double fraction) const {
    const double along = increasing ? fraction : 1.0 - fraction;
    return along * m_size[static_cast<std::size_t>(axis)] - 0.5;
}

// Undoes IndexAlong: index 255 of 256 on a falling axis gives 1 - 255.5/256, half a voxel in from
// the left or bottom edge.
double SliceView::FractionOf(int axis, bool increasing, double index) const {
    const double along = (index + 0.5) / m_size[static_cast<std::size_t>(axis)];
    return increasing ? along : 1.0 - along;
}

ScanPoint SliceView::PointAt(double x, double y, double sliceIndex) const {
    ScanPoint point{};
    point[static_cast<std::size_t>(NormalAxis())] = sliceIndex;
    point[static_cast<std::size_t>(m_rightAxis)] =
        IndexAlong(m_rightAxis, m_rightIncreasing, (x - m_pictureLeft) / m_pictureWidth);
    point[static_cast<std::size_t>(m_upAxis)] =
        IndexAlong(m_upAxis, m_upIncreasing, (y - m_pictureBottom) / m_pictureHeight);
    return point;
}

std::array<double, 2> SliceView::PixelOf(const ScanPoint& point) const {
    const double across =
        FractionOf(m_rightAxis, m_rightIncreasing, point[static_cast<std::size_t>(m_rightAxis)]);
    const double upward =
        FractionOf(m_upAxis, m_upIncreasing, point[static_cast<std::size_t>(m_upAxis)]);
    return {m_pictureLeft + across * m_pictureWidth, m_pictureBottom + upward * m_pictureHeight};
}

// Follows the volume's own axes, so the directions on screen play no part here.
ScanPoint SliceView::TextureCoordinate(const ScanPoint& point) const {
    ScanPoint coordinate{};
    for (std::size_t axis = 0; axis < coordinate.size(); ++axis) {
        coordinate[axis] = (point[axis] + 0.5) / m_size[axis];
    }
    return coordinate;
}

std::string SliceView::Title(int sliceIndex) const {
    const std::size_t normal = static_cast<std::size_t>(NormalAxis());
    return std::string(Name(m_orientation)) + " " + std::to_string(sliceIndex + 1) + "/" +
           std::to_string(m_size[normal]);
}

std::string SliceView::Position(int sliceIndex) const {
    const std::size_t normal = static_cast<std::size_t>(NormalAxis());
    char text[48];
    std::snprintf(text, sizeof text, "%.1f mm",
                  static_cast<double>(sliceIndex) * m_spacing[normal]);
    return text;
}

} // namespace Corvane
