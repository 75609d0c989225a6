#pragma once

#include "corvane/volume/Volume.h"

#include <boost/shared_array.hpp>

#include <array>
#include <cstddef>
#include <vector>

namespace Corvane {

// The densities of the volume Render holds on texture unit 0, read back from the texture, x
// fastest: the CPU keeps no copy of the volume after start-up, and picking needs one only when
// asked. Needs Render's Init done; leaves unit 0 active.
class VolumeReadBack {
public:
    static std::vector<unsigned char> Densities(const Volume::Size& size);
    // The codes themselves, bytesPerVoxel bytes each as the texture holds them, for a volume to
    // be shown again as it was.
    static boost::shared_array<unsigned char> Codes(const Volume::Size& size, int bytesPerVoxel);
    // The codes of the box of count voxels from first, x fastest: read alone where the driver
    // can (OpenGL 4.5 or ARB_get_texture_sub_image), else cut from the whole volume read back.
    static std::vector<unsigned> CodesIn(const Volume::Size& size, int bytesPerVoxel,
                                         const std::array<std::size_t, 3>& first,
                                         const std::array<std::size_t, 3>& count);
};

} // namespace Corvane
