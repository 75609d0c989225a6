#pragma once

#include <array>
#include <cstddef>

namespace Corvane {

// Where the voxels of a volume sit in the patient, in millimetres and in the LPS frame that DICOM
// and ITK use (x toward the patient's left, y toward the back, z toward the head).
struct VolumeGeometry {
    using Vector = std::array<double, 3>;

    std::array<std::size_t, 3> size{};
    // Distance between neighbouring voxel centres along each index axis.
    Vector spacing{};
    // Centre of the voxel (0, 0, 0).
    Vector origin{};
    // axes[i] is the unit vector, in LPS, along which index i grows.
    std::array<Vector, 3> axes{};

    // The LPS point of a continuous index (voxel centres at whole numbers).
    Vector PhysicalPoint(const Vector& index) const;
    // The continuous index of an LPS point: PhysicalPoint's inverse, for any axes that span space.
    Vector ContinuousIndex(const Vector& point) const;
};

} // namespace Corvane
