#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/volume/ValueMapping.h"

#include <boost/shared_array.hpp>

#include <array>
#include <cstddef>

namespace Corvane {

// A volume as the viewer draws it: its voxels, x fastest, with their count and size along each
// axis, and what their codes stand for. The default volume file's voxels are bytes; a scan's are
// 16-bit words in the machine's byte order, over the scan's whole range of values. x runs toward
// the patient's right, y toward the back and z toward the feet. Copies share the voxels.
class Volume {
public:
    using Size = std::array<int, 3>;
    // Millimetres between neighbouring voxel centres; only the ratios matter to the picture.
    using Spacing = std::array<float, 3>;

    // The viewer's own volume file: 128 x 256 x 256 voxels, twice as wide along x as along y and z,
    // so that it fills the unit cube.
    static constexpr Size DefaultSize = {128, 256, 256};
    static constexpr Spacing DefaultSpacing = {2.0f, 1.0f, 1.0f};
    static constexpr std::size_t DefaultVoxelCount = static_cast<std::size_t>(DefaultSize[0]) *
                                                     static_cast<std::size_t>(DefaultSize[1]) *
                                                     static_cast<std::size_t>(DefaultSize[2]);

    static std::size_t VoxelCount(const Size& size);

    // voxels holds VoxelCount(size) codes of mapping.BytesPerVoxel() bytes each.
    Volume(const Size& size, const Spacing& spacing, boost::shared_array<unsigned char> voxels,
           const ValueMapping& mapping = ValueMapping());
    // The default size and spacing.
    explicit Volume(boost::shared_array<unsigned char> voxels);

    // The same volume with voxels of its own, in a block allocated now.
    Volume Copy() const;

    int Width() const { return m_size[0]; }
    int Height() const { return m_size[1]; }
    int Depth() const { return m_size[2]; }
    const Size& GetSize() const { return m_size; }
    const Spacing& GetSpacing() const { return m_spacing; }
    std::size_t VoxelCount() const { return VoxelCount(m_size); }
    const boost::shared_array<unsigned char>& Voxels() const { return m_voxels; }
    const ValueMapping& Mapping() const { return m_mapping; }
    int BytesPerVoxel() const { return m_mapping.BytesPerVoxel(); }
    std::size_t ByteCount() const;

    // The box in the unit cube that the volume's physical extent takes: its longest side 1,
    // centred, so that a round object stays round whatever the voxels' count and size. The whole
    // cube for the default volume.
    Vector3 BoxMin() const;
    Vector3 BoxMax() const;

private:
    Vector3 BoxSides() const;

    Size m_size;
    Spacing m_spacing;
    boost::shared_array<unsigned char> m_voxels;
    ValueMapping m_mapping;
};

} // namespace Corvane
