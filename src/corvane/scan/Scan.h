#pragma once

#include "ScanVoxels.h"

#include <itkImage.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// A scan as read, with its values (Hounsfield units for CT) and its geometry in LPS.
struct Scan {
    using Image = ScanVoxels::Floats;

    ScanVoxels voxels;
    bool isCt = false;
    // What was read, for the summary: "DICOM CT series", "NIfTI file" and the like.
    std::string kind;
    // For a DICOM series, which one it is, for a terminal line: description, slices, spacing.
    std::string series;
    // Every file the scan was read from, so that the output never replaces one of them.
    std::vector<std::filesystem::path> files;
    // The display window a DICOM file carries (WindowCenter, WindowWidth; the first of several),
    // in the scan's values.
    std::optional<std::array<double, 2>> dicomWindow;
    // Lines for the user about parts that could not be read and were left empty.
    std::vector<std::string> warnings;
};

} // namespace Corvane
