/*
 * Holds a volume's voxel block together with its size, spacing and mapping, and derives from them
 * the byte count and the centred box it fills in the unit cube. BoxMin and BoxMax both build on
 * BoxSides, so they stay consistent.
 */
#include "corvane/volume/Volume.h"

#include <algorithm>
#include <utility>

namespace Corvane {

std::size_t Volume::VoxelCount(const Size& size) {
    // Each factor is widened before multiplying, since a product such as 2048 * 2048 * 2048
    // overflows int.
    return static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]) *
           static_cast<std::size_t>(size[2]);
}

Volume::Volume(const Size& size, const Spacing& spacing, boost::shared_array<unsigned char> voxels,
               const ValueMapping& mapping)
    : m_size(size), m_spacing(spacing), m_voxels(std::move(voxels)), m_mapping(mapping) {}

Volume::Volume(boost::shared_array<unsigned char> voxels)
    : Volume(DefaultSize, DefaultSpacing, std::move(voxels)) {}

std::size_t Volume::ByteCount() const {
    return VoxelCount() * static_cast<std::size_t>(BytesPerVoxel());
}

// The implicit copy would share the block; this one can be written to without changing the
// original.
Volume Volume::Copy() const {
    boost::shared_array<unsigned char> voxels(new unsigned char[ByteCount()]);
    std::copy(m_voxels.get(), m_voxels.get() + ByteCount(), voxels.get());
    return Volume(m_size, m_spacing, voxels, m_mapping);
}

// Extents of 256, 256 and 128 give sides 1, 1 and 0.5, so the box runs from 0.25 to 0.75 along z.
Vector3 Volume::BoxSides() const {
    double extents[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        extents[axis] = static_cast<double>(m_size[axis]) * static_cast<double>(m_spacing[axis]);
    }
    const double longest = std::max({extents[0], extents[1], extents[2]});
    return Vector3(static_cast<float>(extents[0] / longest),
                   static_cast<float>(extents[1] / longest),
                   static_cast<float>(extents[2] / longest));
}

Vector3 Volume::BoxMin() const {
    const Vector3 sides = BoxSides();
    return Vector3(0.5f - 0.5f * sides.x, 0.5f - 0.5f * sides.y, 0.5f - 0.5f * sides.z);
}

Vector3 Volume::BoxMax() const {
    return BoxMin() + BoxSides();
}

} // namespace Corvane
