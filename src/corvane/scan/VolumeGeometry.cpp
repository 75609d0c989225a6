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

} // namespace Corvane
