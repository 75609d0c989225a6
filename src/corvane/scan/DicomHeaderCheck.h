#pragma once

#include <filesystem>

namespace Corvane {

// GDCM asserts, and so aborts the program, on a DICOM file that breaks off inside its header (the
// file meta group or any element before the pixel data). Such a file is walked element by element
// first, by the lengths it gives, and refused before GDCM reads it.
class DicomHeaderCheck {
public:
    // Whether "DICM" follows the 128-byte preamble.
    static bool HasDicomMark(const std::filesystem::path& file);
    // Throws ImportError when the file has the mark and ends inside an element before its pixel
    // data, or inside the pixel data element's own header. Data sets in a transfer syntax that
    // cannot be walked without decoding (deflated, big endian) are left to GDCM.
    static void RequireWholeHeader(const std::filesystem::path& file);
};

} // namespace Corvane
