/*
 * Turns a computed scan into files on disk, in whichever format a test asks for. Write picks the
 * route from the format: the NIfTI, NRRD and MetaImage formats copy the values into one float
 * image and hand it to an ITK writer, DICOM goes out as one file per slice, and the raw formats
 * serialise the values directly. Every route asks the scan for its values and geometry anew, and
 * nothing is kept between calls. Name supplies the extension that Write appends, so the path Write
 * returns is the one to import.
 */
#include "SyntheticScanWriter.h"

#include "GzipWriter.h"
#include "ViewerGridResampler.h"

#include <itkGDCMImageIO.h>
#include <itkImage.h>
#include <itkImageFileWriter.h>
#include <itkMetaDataObject.h>
#include <itkMetaImageIO.h>
#include <itkNiftiImageIO.h>
#include <itkNrrdImageIO.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

using FloatImage = itk::Image<float, 3>;

// The geometry must come before Allocate, because the buffer takes its length from the region set
// there. Allocate leaves the voxels uninitialised, so both callers fill the whole buffer straight
// afterwards.
template <typename Image> void SetGeometry(Image& image, const VolumeGeometry& geometry) {
    ViewerGridResampler::SetGeometry(image, geometry);
    image.Allocate();
}

FloatImage::Pointer ImageOf(const SyntheticScan& scan) {
    const FloatImage::Pointer image = FloatImage::New();
    SetGeometry(*image, scan.Geometry());
    const std::vector<float> values = scan.Values();
    // A plain copy is enough because the values run with the first axis fastest, which is also the
    // order of an ITK buffer.
    std::copy(values.begin(), values.end(), image->GetBufferPointer());
    return image;
}

// The caller names the IO, so ITK doesn't pick one from its factories. The file extension still
// matters to that IO: .nii.gz is compressed, while .nhdr and .mhd put the voxels in a separate
// data file.
void WriteWithIo(const FloatImage::Pointer& image, itk::ImageIOBase* io,
                 const std::filesystem::path& file, bool compressed = false) {
    const auto writer = itk::ImageFileWriter<FloatImage>::New();
    writer->SetUseCompression(compressed);
    writer->SetInput(image);
    writer->SetImageIO(io);
    writer->SetFileName(file.string());
    // Nothing is written until Update, which throws an ITK exception on failure.
    writer->Update();
}

// Joins the first count components with a backslash, the DICOM separator between values: 1, 0, 0
// becomes 1\0\0. Ten significant digits keep a value such as -1.234567891e-05 at 16 characters,
// the most a DICOM decimal string may have.
std::string Joined(const VolumeGeometry::Vector& values, std::size_t count) {
    std::ostringstream text;
    text.precision(10);
    for (std::size_t index = 0; index < count; ++index) {
        text << (index == 0 ? "" : "\\") << values[index];
    }
    return text.str();
}

// Each slice is a three-dimensional image of depth one with its own position. The series UID,
// orientation and rescale tags repeat in each file, while the instance UID, instance number and
// position change with the slice.
void WriteDicomSeries(const SyntheticScan& scan, const std::filesystem::path& folder,
                      const SyntheticScanWriter::Dicom& dicom) {
    std::filesystem::create_directories(folder);
    const VolumeGeometry& geometry = scan.Geometry();
    const std::vector<float> values = scan.Values();
    const std::size_t sliceVoxels = geometry.size[0] * geometry.size[1];
    for (std::size_t slice = 0; slice < geometry.size[2]; ++slice) {
        VolumeGeometry sliceGeometry = geometry;
        sliceGeometry.size[2] = 1;
        // The position comes from the full geometry, so it follows the third axis even when that
        // axis is tilted.
        sliceGeometry.origin = geometry.PhysicalPoint({0.0, 0.0, static_cast<double>(slice)});
        // The values go in as they are; GDCM stores (value - intercept) / slope as integers.
        const FloatImage::Pointer image = FloatImage::New();
        SetGeometry(*image, sliceGeometry);
        // Slice s takes the values from s * sliceVoxels up to the start of the next slice: with 4
        // x 3 voxels, slice 2 is values 24 to 35.
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(slice * sliceVoxels),
                  values.begin() + static_cast<std::ptrdiff_t>((slice + 1) * sliceVoxels),
                  image->GetBufferPointer());
        const auto io = itk::GDCMImageIO::New();
        // Without this the IO would make up its own UIDs. As each slice has a new IO, the slices
        // would no longer share a series.
        io->KeepOriginalUIDOn();
        // The writer hands the image's dictionary to the IO.
        itk::MetaDataDictionary& tags = image->GetMetaDataDictionary();
        const VolumeGeometry::Vector rowAndColumn[2] = {geometry.axes[0], geometry.axes[1]};
        // Row direction first, then column direction, six numbers in all: an unrotated scan gives
        // 1\0\0\0\1\0.
        const std::string orientation =
            Joined(rowAndColumn[0], 3) + "\\" + Joined(rowAndColumn[1], 3);
        const auto set = [&tags](const std::string& tag, const std::string& value) {
            itk::EncapsulateMetaData<std::string>(tags, tag, value);
        };
        set("0008|0060", dicom.modality);
        set("0028|0004", "MONOCHROME2");
        // Stored as signed 16-bit integers.
        set("0028|0100", "16");
        set("0028|0101", "16");
        set("0028|0102", "15");
        set("0028|0103", "1");
        set("0008|0016", "1.2.840.10008.5.1.4.1.1.2");
        set("0008|0018", dicom.seriesUid + ".1." + std::to_string(slice + 1));
        set("0020|000d", "1.2.826.0.1.3680043.9.7133.100");
        set("0020|000e", dicom.seriesUid);
        // What a DICOMDIR's patient, study and series records need.
        set("0010|0010", "Phantom^Synthetic");
        set("0010|0020", "CORVANE01");
        set("0008|0020", "20260101");
        set("0008|0030", "120000");
        set("0020|0010", "1");
        set("0020|0011", dicom.seriesUid.substr(dicom.seriesUid.rfind('.') + 1));
        if (!dicom.description.empty()) {
            set("0008|103e", dicom.description);
        }
        if (!dicom.windowCentre.empty()) {
            set("0028|1050", dicom.windowCentre);
        }
        if (!dicom.windowWidth.empty()) {
            set("0028|1051", dicom.windowWidth);
        }
        set("0020|0052", "1.2.826.0.1.3680043.9.7133.200");
        set("0020|0013", std::to_string(slice + 1));
        set("0020|0032", Joined(sliceGeometry.origin, 3));
        set("0020|0037", orientation);
        set("0018|0050", std::to_string(geometry.spacing[2]));
        set("0028|1052", std::to_string(dicom.rescaleIntercept));
        set("0028|1053", std::to_string(dicom.rescaleSlope));
        const auto writer = itk::ImageFileWriter<FloatImage>::New();
        writer->SetInput(image);
        writer->SetImageIO(io);
        // The series UID in the name lets several series share one folder without overwriting each
        // other.
        writer->SetFileName(
            (folder / (dicom.seriesUid + "." + std::to_string(slice + 1) + ".dcm")).string());
        writer->Update();
    }
}

// The bytes are put in little-endian order by shifting, whatever the host's own order: 1.0 has the
// bits 3f800000 and is written as 00 00 80 3f.
std::string RawFloats(const SyntheticScan& scan) {
    std::string stream;
    for (float value : scan.Values()) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>(bits >> 8 & 0xff),
                               static_cast<char>(bits >> 16 & 0xff),
                               static_cast<char>(bits >> 24 & 0xff)};
        stream.append(bytes, 4);
    }
    return stream;
}

void WriteRawFloats(const SyntheticScan& scan, const std::filesystem::path& file) {
    std::ofstream stream(file, std::ios::binary);
    const std::string bytes = RawFloats(scan);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that could not be opened, since writing to such a stream leaves it
    // failed.
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

// Gives the extension without its leading dot, which Write adds. The empty string is reached only
// by a value outside the enumeration.
const char* SyntheticScanWriter::Name(ScanFormat format) {
    switch (format) {
    case ScanFormat::Nifti:
        return "nii";
    case ScanFormat::NiftiGz:
        return "nii.gz";
    case ScanFormat::Nrrd:
        return "nrrd";
    case ScanFormat::Nhdr:
        return "nhdr";
    case ScanFormat::Mha:
        return "mha";
    case ScanFormat::Mhd:
        return "mhd";
    case ScanFormat::DicomSeries:
        return "dicom";
    case ScanFormat::Raw:
        return "raw";
    case ScanFormat::RawGzip:
        return "raw.gz";
    }
    return "";
}

// Uses the file name as given, unlike Write, so the caller includes the .mha.
void SyntheticScanWriter::WriteCompressedMetaImage(const SyntheticScan& scan,
                                                   const std::filesystem::path& file) {
    WriteWithIo(ImageOf(scan), itk::MetaImageIO::New(), file, true);
}

std::filesystem::path SyntheticScanWriter::Write(const SyntheticScan& scan, ScanFormat format,
                                                 const std::filesystem::path& path) {
    // The defaults of Dicom apply: with slope 1 and intercept -1024 a value of 0 is stored as
    // 1024.
    return Write(scan, format, path, Dicom());
}

std::filesystem::path SyntheticScanWriter::Write(const SyntheticScan& scan, ScanFormat format,
                                                 const std::filesystem::path& path,
                                                 const Dicom& dicom) {
    std::filesystem::path file = path;
    // Appending, rather than replacing an extension, keeps dots already in the name: scan.v1
    // becomes scan.v1.nii.gz.
    file += std::string(".") + Name(format);
    switch (format) {
    case ScanFormat::Nifti:
    case ScanFormat::NiftiGz:
        WriteWithIo(ImageOf(scan), itk::NiftiImageIO::New(), file);
        break;
    case ScanFormat::Nrrd:
    case ScanFormat::Nhdr:
        WriteWithIo(ImageOf(scan), itk::NrrdImageIO::New(), file);
        break;
    case ScanFormat::Mha:
    case ScanFormat::Mhd:
        WriteWithIo(ImageOf(scan), itk::MetaImageIO::New(), file);
        break;
    case ScanFormat::DicomSeries:
        // A series is a folder, so it takes the path as given and drops the extension added above.
        file = path;
        WriteDicomSeries(scan, file, dicom);
        break;
    case ScanFormat::Raw:
        WriteRawFloats(scan, file);
        break;
    case ScanFormat::RawGzip:
        GzipWriter::Write(file, RawFloats(scan));
        break;
    }
    return file;
}

} // namespace Corvane::Testing
