#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace Corvane {

// A NIfTI file's voxels, read by the NIfTI library straight into a buffer of the file's own type.
// ITK's reader has the library read the whole file into a buffer of its own and then copies it:
// for a scan of half a gigabyte, that is half a gigabyte more at the peak.
class NiftiVoxelReader {
public:
    // Reads file's count voxels into values when the file stores them as Value (8- or 16-bit
    // whole numbers, or floats) with no scaling to apply; returns false, having read nothing, when
    // it does not. Throws ImportError when the file holds fewer voxels than its header says.
    // The fraction read so far.
    using Progress = std::function<void(double fraction)>;

    template <typename Value>
    static bool ReadAsStored(const std::filesystem::path& file, Value* values, std::size_t count,
                             const Progress& progress);
};

} // namespace Corvane
