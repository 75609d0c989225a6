#pragma once

#include "ImportOptions.h"
#include "ProgressReporter.h"
#include "Scan.h"
#include "VolumeGeometry.h"
#include "ZarrArray.h"

#include <itkImageIOBase.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// The scan the options name, read a box at a time so that a scan larger than memory can be
// written out piece by piece. Raw files and uncompressed MetaImage files are read by region; any
// other scan is read whole once through ScanReader and its boxes are copied out of it. Opening
// throws ImportError as ScanReader does.
class StreamedScan {
public:
    StreamedScan(const ImportOptions& options, ProgressReporter& progress);

    // The scan's grid; its axes, spacing and origin in LPS.
    const VolumeGeometry& Geometry() const { return m_geometry; }
    // The type that holds every value exactly: the file's own, or for a scan read whole the
    // smallest of uint8, int16 and uint16 that does, float32 otherwise.
    ZarrArray::ElementType Type() const { return m_type; }
    bool HounsfieldUnits() const { return m_hounsfieldUnits; }
    const std::string& Kind() const { return m_kind; }
    const std::vector<std::filesystem::path>& Files() const { return m_files; }
    // Whether boxes are read from the file one by one, not from the scan held whole.
    bool ReadsByRegion() const { return !m_whole.voxels; }

    // The box's values, x fastest, into values (its voxel count). Throws ImportError when the
    // file cannot be read.
    void Read(const ZarrArray::Box& box, float* values) const;

private:
    void OpenRaw(const ImportOptions& options);
    void OpenStreamedImage(itk::ImageIOBase& io);
    void KeepWhole(Scan scan);
    void ReadRaw(const ZarrArray::Box& box, float* values) const;
    void ReadStreamedImage(const ZarrArray::Box& box, float* values) const;

    ProgressReporter& m_progress;
    VolumeGeometry m_geometry;
    ZarrArray::ElementType m_type;
    bool m_hounsfieldUnits;
    std::string m_kind;
    std::vector<std::filesystem::path> m_files;
    std::filesystem::path m_rawFile;
    itk::ImageIOBase::Pointer m_streamedIo;
    Scan m_whole;
};

} // namespace Corvane
