/*
 * Holds one voxel index per axis and keeps it inside the volume, whether it is set from a point or
 * stepped. Each size must be at least 1, or the clamps have no valid range.
 */
#include "corvane/scene/Crosshair.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

Crosshair::Crosshair(const Volume::Size& size) : m_size(size), m_point(Centre(size)) {}

Crosshair::Voxel Crosshair::Centre(const Volume::Size& size) {
    return {size[0] / 2, size[1] / 2, size[2] / 2};
}

void Crosshair::MoveTo(const ScanPoint& point) {
    for (std::size_t axis = 0; axis < m_point.size(); ++axis) {
        // A pane shrunk to nothing under a drag maps the pointer nowhere.
        if (!std::isfinite(point[axis])) {
            continue;
        }
        // Clamped while still a double, since converting a value beyond int's range is undefined.
        const double nearest = std::round(point[axis]);
        m_point[axis] =
            static_cast<int>(std::clamp(nearest, 0.0, static_cast<double>(m_size[axis] - 1)));
    }
}

bool Crosshair::Step(int axis, int voxels) {
    const std::size_t index = static_cast<std::size_t>(axis);
    const int moved = std::clamp(m_point[index] + voxels, 0, m_size[index] - 1);
    const bool changed = moved != m_point[index];
    m_point[index] = moved;
    return changed;
}

} // namespace Corvane
