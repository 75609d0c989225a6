#pragma once

#include "ImportOptions.h"
#include "ProgressReporter.h"
#include "Scan.h"

#include <itkImageIOBase.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// Reads the scan the options name: a DICOM series from a folder (with its subfolders, or as its
// DICOMDIR lists it) or around one of its files, an OME-Zarr image (its finest level), a NIfTI,
// NRRD or MetaImage file, or a raw file the options describe. Throws ImportError with a one-line
// message for anything that is not a single greyscale 3D volume with positive spacing.
class ScanReader {
public:
    explicit ScanReader(ProgressReporter& progress);

    Scan Read(const ImportOptions& options);
    // A NIfTI, NRRD, MetaImage or DICOM file's reader, its header read and checked as Read checks
    // it, for reading by region; files gets every file the scan is read from.
    itk::ImageIOBase::Pointer OpenImageFile(const std::filesystem::path& file,
                                            std::vector<std::filesystem::path>& files);
    // "NIfTI file", "MetaImage file" and the like.
    static std::string KindOf(const itk::ImageIOBase& io);

private:
    Scan ReadScan(const ImportOptions& options);
    // The series among the candidate files that seriesUid names, else the one with the most slices;
    // source names the files in messages.
    Scan ReadSeries(const std::vector<std::string>& candidates, const std::string& source,
                    const std::string& seriesUid);
    Scan ReadStore(const std::filesystem::path& folder);
    Scan ReadImageFile(const std::filesystem::path& file);
    Scan ReadRaw(const std::filesystem::path& file, const ImportOptions::RawDescription& raw);

    ProgressReporter& m_progress;
};

} // namespace Corvane
