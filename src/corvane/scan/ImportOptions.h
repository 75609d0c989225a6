#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// What the command line asks for. Parse throws ImportError with a one-line message on anything it
// cannot make sense of.
class ImportOptions {
public:
    enum class RawType { UInt8, Int16, UInt16, Float32 };

    // A headerless file of little-endian voxels, first axis fastest.
    struct RawDescription {
        std::array<std::size_t, 3> size{};
        RawType type = RawType::UInt8;
        std::array<double, 3> spacing{1.0, 1.0, 1.0};
    };

    static ImportOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();

    bool showHelp = false;
    std::string scanPath;
    std::string outputPath = "data/VisMale.raw";
    bool force = false;
    std::string seriesUid;
    // --ct: the values are Hounsfield units, whatever the file says.
    bool treatAsCt = false;
    // --no-ct: values that look like Hounsfield units do not make a scan CT, nor say so.
    bool refuseCt = false;
    // The text after --window (bone, soft, brain or LOW,HIGH in the scan's values, Hounsfield
    // units for CT); empty for the default.
    std::string window;
    std::optional<RawDescription> raw;

    // Whether the output is an OME-Zarr image (NAME.ome.zarr) rather than the viewer's volume file.
    bool WritesPyramid() const;

    static std::size_t BytesPerVoxel(RawType type);
    static const char* Name(RawType type);
};

} // namespace Corvane
