#pragma once

#include "SyntheticScan.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane::Testing {

enum class ScanFormat { Nifti, NiftiGz, Nrrd, Nhdr, Mha, Mhd, DicomSeries, Raw, RawGzip };

// Writes synthetic scans with ITK's own writers, the way a scanner or another tool would.
class SyntheticScanWriter {
public:
    // How a DICOM series stores its values: stored = (value - intercept) / slope as integers,
    // with the rescale tags that turn them back.
    struct Dicom {
        std::string modality = "CT";
        double rescaleSlope = 1.0;
        double rescaleIntercept = -1024.0;
        std::string seriesUid = "1.2.826.0.1.3680043.9.7133.1";
        std::string description;
        // WindowCenter and WindowWidth as the files carry them ("40\\300" for two windows);
        // left out when empty.
        std::string windowCentre;
        std::string windowWidth;
    };

    // Writes the scan as path plus the format's extension (a folder of slices for DICOM, a float32
    // file for raw, gzip-compressed for RawGzip) and returns the path to import.
    static std::filesystem::path Write(const SyntheticScan& scan, ScanFormat format,
                                       const std::filesystem::path& path, const Dicom& dicom);
    static std::filesystem::path Write(const SyntheticScan& scan, ScanFormat format,
                                       const std::filesystem::path& path);

    // A .mha with its voxels deflated, as ITK writes it with compression on.
    static void WriteCompressedMetaImage(const SyntheticScan& scan,
                                         const std::filesystem::path& file);

    static const char* Name(ScanFormat format);
};

} // namespace Corvane::Testing
