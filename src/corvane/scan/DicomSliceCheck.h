#pragma once

#include <string>
#include <vector>

namespace Corvane {

// Checks the slices of a DICOM series against the bytes that are there, reading only their
// headers: ITK allocates what Rows x Columns claim and fills missing pixel data with zeros, and
// turns a zero Pixel Spacing into 1.
class DicomSliceCheck {
public:
    // Throws ImportError naming the first slice that is unreadable, claims more pixel data than
    // it holds, has a spacing outside SpacingLimits, pixels of other than 8, 16 or 32 bits, or
    // differs in size from the first.
    static void Require(const std::vector<std::string>& files);
};

} // namespace Corvane
