/*
 * Treats the grid as one affine map from voxel index to LPS point, origin plus the sum of axes[i]
 * * spacing[i] * index[i]. One method applies the map and the other solves it for the index.
 */
#include "VolumeGeometry.h"

namespace Corvane {

VolumeGeometry::Vector VolumeGeometry::PhysicalPoint(const Vector& index) const {
    Vector point = origin;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t component = 0; component < 3; ++component) {
            point[component] += axes[axis][component] * spacing[axis] * index[axis];
        }
    }
    return point;
}

// Cramer's rule on the columns axes[i] * spacing[i].
VolumeGeometry::Vector VolumeGeometry::ContinuousIndex(const Vector& point) const {
    std::array<Vector, 3> columns;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t component = 0; component < 3; ++component) {
            columns[axis][component] = axes[axis][component] * spacing[axis];
        }
    }
    const auto determinant = [](const Vector& a, const Vector& b, const Vector& c) {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
               c[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    const Vector offset = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    // With unit axes along LPS, spacing 2 and origin 10, a point at 14 gives index 2. A zero
    // spacing makes this determinant zero, and the quotients are then infinite or NaN.
    const double whole = determinant(columns[0], columns[1], columns[2]);
    return {determinant(offset, columns[1], columns[2]) / whole,
            determinant(columns[0], offset, columns[2]) / whole,
            determinant(columns[0], columns[1], offset) / whole};
}

} // namespace Corvane
