#pragma once

#include <itkImage.h>

#include <string>

namespace Corvane {

// A scan as read, with its values as floats (Hounsfield units for CT) and its geometry in LPS.
struct Scan {
    using Image = itk::Image<float, 3>;

    Image::Pointer image;
    bool isCt = false;
    // What was read, for the summary: "DICOM CT series", "NIfTI file" and the like.
    std::string kind;
};

} // namespace Corvane
