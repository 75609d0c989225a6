#pragma once

#include <array>
#include <cstddef>
#include <filesystem>

namespace Corvane {

// A synthetic uint16 scan of fine structure, as a light-sheet or micro-CT volume might hold: cells
// a few voxels wide at two scales with bright membranes, and noise, written slice by slice as a
// MetaImage header beside its raw data, so that it is never held whole.
class LightSheetScan {
public:
    // Writes NAME.mhd and NAME.raw into the folder and returns the header's path.
    static std::filesystem::path Write(const std::filesystem::path& folder,
                                       const std::array<std::size_t, 3>& size);
};

} // namespace Corvane
