/*
 * Cuts the three axis-aligned planes through one voxel into convex polygons with texture
 * coordinates. The constructor turns the voxel into a point in texture space; Shown places each
 * plane from it, trims a rectangle to the overlap of the volume's box and the crop box, then
 * passes it through KeptPart for the clip plane. CornerAt builds each corner, so position and
 * texture coordinate stay paired.
 */
#include "corvane/scene/SlicePlanes.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Corvane {

namespace {

float& Along(Vector3& vector, int axis) {
    return axis == 0 ? vector.x : (axis == 1 ? vector.y : vector.z);
}

float Along(const Vector3& vector, int axis) {
    return axis == 0 ? vector.x : (axis == 1 ? vector.y : vector.z);
}

// Zero or more on the kept side, negative on the cut side. KeptPart uses only the sign and a ratio
// of two results, so the plane's coefficients need not be normalised.
float SideOf(const Vector3& position, const ClipPlane::KeptSide& keptSide) {
    return keptSide[0] * position.x + keptSide[1] * position.y + keptSide[2] * position.z +
           keptSide[3];
}

} // namespace

SlicePlanes::SlicePlanes(const Vector3& volumeMin, const Vector3& volumeMax,
                         const Volume::Size& size, const Crosshair::Voxel& point)
    : m_volumeMin(volumeMin), m_volumeMax(volumeMax) {
    // The half puts the point at the voxel's centre, not its lower face: voxel 0 of 4 gives 0.125.
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t index = static_cast<std::size_t>(axis);
        Along(m_texturePoint, axis) =
            (static_cast<float>(point[index]) + 0.5f) / static_cast<float>(size[index]);
    }
}

Vector3 SlicePlanes::TexturePoint() const {
    return m_texturePoint;
}

std::vector<SlicePlanes::Polygon> SlicePlanes::Shown(const Vector3& cropMin, const Vector3& cropMax,
                                                     const ClipPlane::KeptSide& keptSide) const {
    Vector3 low;
    Vector3 high;
    for (int axis = 0; axis < 3; ++axis) {
        Along(low, axis) = std::max(Along(m_volumeMin, axis), Along(cropMin, axis));
        Along(high, axis) = std::min(Along(m_volumeMax, axis), Along(cropMax, axis));
    }
    std::vector<Polygon> planes;
    for (int normal = 0; normal < 3; ++normal) {
        const float at = Along(m_volumeMin, normal) +
                         Along(m_texturePoint, normal) *
                             (Along(m_volumeMax, normal) - Along(m_volumeMin, normal));
        // A plane lying exactly on a face of the box still shows.
        if (at < Along(low, normal) || at > Along(high, normal)) {
            continue;
        }
        const int first = (normal + 1) % 3;
        const int second = (normal + 2) % 3;
        // The corners run round the rim, since KeptPart takes each pair of neighbours as an edge;
        // another order could turn a diagonal into an edge.
        const std::array<std::array<bool, 2>, 4> ends = {
            {{false, false}, {true, false}, {true, true}, {false, true}}};
        Polygon rectangle;
        for (const std::array<bool, 2>& end : ends) {
            Vector3 position;
            Along(position, normal) = at;
            Along(position, first) = end[0] ? Along(high, first) : Along(low, first);
            Along(position, second) = end[1] ? Along(high, second) : Along(low, second);
            rectangle.push_back(CornerAt(position));
        }
        Polygon kept = KeptPart(rectangle, keptSide);
        if (kept.size() >= 3) {
            planes.push_back(kept);
        }
    }
    return planes;
}

// Measured against the whole volume rather than the crop box, so cropping shows less of the
// picture without stretching it.
SlicePlanes::Corner SlicePlanes::CornerAt(const Vector3& position) const {
    Vector3 coordinate;
    for (int axis = 0; axis < 3; ++axis) {
        Along(coordinate, axis) = (Along(position, axis) - Along(m_volumeMin, axis)) /
                                  (Along(m_volumeMax, axis) - Along(m_volumeMin, axis));
    }
    return {position, coordinate};
}

// One pass of polygon clipping against the plane: the corners on the kept side, and where each
// edge crosses it.
SlicePlanes::Polygon SlicePlanes::KeptPart(const Polygon& polygon,
                                           const ClipPlane::KeptSide& keptSide) const {
    Polygon kept;
    for (std::size_t corner = 0; corner < polygon.size(); ++corner) {
        const Vector3& from = polygon[corner].position;
        const Vector3& to = polygon[(corner + 1) % polygon.size()].position;
        const float fromSide = SideOf(from, keptSide);
        const float toSide = SideOf(to, keptSide);
        if (fromSide >= 0.0f) {
            kept.push_back(polygon[corner]);
        }
        if ((fromSide >= 0.0f) != (toSide >= 0.0f)) {
            // The two ends lie on different sides, so the divisor is never zero: sides 3 and -1
            // put the crossing 3/4 of the way along.
            kept.push_back(CornerAt(Lerp(from, to, fromSide / (fromSide - toSide))));
        }
    }
    return kept;
}

} // namespace Corvane
