#pragma once

#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane::Testing {

// Lays DICOM series out as a CD export does: each in its own PT000000/ST000000/SE00000n folder,
// slices named IM000001 on, and, when asked, a DICOMDIR at the top that lists them all.
class CdExportWriter {
public:
    struct Series {
        SyntheticScan scan;
        SyntheticScanWriter::Dicom dicom;
    };

    static void Write(const std::filesystem::path& folder, const std::vector<Series>& series,
                      bool withDicomDir);
};

} // namespace Corvane::Testing
