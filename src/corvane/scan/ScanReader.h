#pragma once

#include "ImportOptions.h"
#include "ProgressReporter.h"
#include "Scan.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// Reads the scan the options name: a DICOM series from a folder (with its subfolders, or as its
// DICOMDIR lists it) or around one of its files, a NIfTI, NRRD or MetaImage file,
// or a raw file the options describe. Throws ImportError with a one-line message for anything that
// is not a single greyscale 3D volume with positive spacing.
class ScanReader {
public:
    explicit ScanReader(ProgressReporter& progress);

    Scan Read(const ImportOptions& options);

private:
    // The series among the candidate files that seriesUid names, else the one with the most slices;
    // source names the files in messages.
    Scan ReadSeries(const std::vector<std::string>& candidates, const std::string& source,
                    const std::string& seriesUid);
    Scan ReadImageFile(const std::filesystem::path& file);
    Scan ReadRaw(const std::filesystem::path& file, const ImportOptions::RawDescription& raw);

    ProgressReporter& m_progress;
};

} // namespace Corvane
