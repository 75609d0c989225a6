#include "ScanReader.h"

#include "ImportError.h"
#include "ViewerGrid.h"

#include <gdcmTrace.h>
#include <itkGDCMImageIO.h>
#include <itkGDCMImageIOFactory.h>
#include <itkGDCMSeriesFileNames.h>
#include <itkImageFileReader.h>
#include <itkImageIOFactory.h>
#include <itkImageSeriesReader.h>
#include <itkMetaImageIO.h>
#include <itkMetaImageIOFactory.h>
#include <itkNiftiImageIOFactory.h>
#include <itkNrrdImageIOFactory.h>
#include <metaImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

void RegisterFormats() {
    static const bool registered = [] {
        // GDCM writes its own warnings about slightly irregular files to standard error; the user
        // gets one line, and only when the import fails.
        gdcm::Trace::WarningOff();
        gdcm::Trace::DebugOff();
        itk::GDCMImageIOFactory::RegisterOneFactory();
        itk::NiftiImageIOFactory::RegisterOneFactory();
        itk::NrrdImageIOFactory::RegisterOneFactory();
        itk::MetaImageIOFactory::RegisterOneFactory();
        return true;
    }();
    static_cast<void>(registered);
}

// ITK's descriptions can run over several lines; the user gets one.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char character : text) {
        if (character == '\n' || character == '\r') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += character;
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t");
    const std::string::size_type last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void RequirePositiveSpacing(const std::vector<double>& spacing, const std::string& source) {
    const bool positive = std::all_of(spacing.begin(), spacing.end(), [](double step) {
        return std::isfinite(step) && step > 0.0;
    });
    if (!positive) {
        std::vector<std::string> steps;
        std::transform(spacing.begin(), spacing.end(), std::back_inserter(steps), Number);
        throw ImportError("zero or negative spacing (" + Joined(steps, " x ") + " mm) in " +
                          source);
    }
}

// One greyscale value per voxel, at most three axes longer than one voxel, positive spacing.
void RequireGreyscaleVolume(itk::ImageIOBase& io, const std::string& source) {
    if (io.GetNumberOfComponents() > 1) {
        throw ImportError(source + " is a colour image (" +
                          std::to_string(io.GetNumberOfComponents()) + "-component " +
                          itk::ImageIOBase::GetPixelTypeAsString(io.GetPixelType()) +
                          " pixels); only greyscale scans can be imported");
    }
    const unsigned int dimensions = io.GetNumberOfDimensions();
    std::vector<std::string> sizes;
    std::vector<double> spacing;
    bool beyondThird = false;
    for (unsigned int axis = 0; axis < dimensions; ++axis) {
        sizes.push_back(std::to_string(io.GetDimensions(axis)));
        beyondThird = beyondThird || (axis >= 3 && io.GetDimensions(axis) > 1);
        if (axis < 3) {
            spacing.push_back(io.GetSpacing(axis));
        }
    }
    if (beyondThird) {
        throw ImportError(source + " is a " + std::to_string(dimensions) + "D image (" +
                          Joined(sizes, " x ") +
                          " voxels); only a single 3D volume can be imported");
    }
    RequirePositiveSpacing(spacing, source);
}

void RequirePositiveSpacing(const Scan::Image& image, const std::string& source) {
    const Scan::Image::SpacingType spacing = image.GetSpacing();
    RequirePositiveSpacing(std::vector<double>(spacing.Begin(), spacing.End()), source);
}

std::string KindOf(const itk::ImageIOBase& io) {
    const std::string name = io.GetNameOfClass();
    if (name == "NiftiImageIO") {
        return "NIfTI file";
    }
    if (name == "NrrdImageIO") {
        return "NRRD file";
    }
    if (name == "MetaImageIO") {
        return "MetaImage file";
    }
    return "DICOM file";
}

bool IsCtModality(itk::GDCMImageIO& io) {
    std::string modality;
    return io.GetValueFromTag("0008|0060", modality) && Trimmed(modality) == "CT";
}

// Where the voxels start in a MetaImage file that holds its own data: after the line that names
// the data file, which is the header's last.
std::uintmax_t LocalDataOffset(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.compare(0, 15, "ElementDataFile") == 0) {
            return static_cast<std::uintmax_t>(stream.tellg());
        }
    }
    return 0;
}

// ITK's MetaImage reader takes a data block shorter than its header promises, warns on standard
// error and leaves the rest of the volume undefined; such a file is refused before reading.
void RequireCompleteMetaImageData(itk::MetaImageIO& io, const std::filesystem::path& file) {
    const MetaImage& header = *io.GetMetaImagePointer();
    const std::string dataName = header.ElementDataFileName();
    const bool listed = dataName == "LIST" || dataName.find('%') != std::string::npos;
    if (header.CompressedData() || listed || header.HeaderSize() < 0) {
        return;
    }
    const std::uintmax_t needed = io.GetImageSizeInBytes();
    std::filesystem::path dataFile = file;
    std::uintmax_t skipped = static_cast<std::uintmax_t>(header.HeaderSize());
    if (dataName == "LOCAL") {
        skipped += LocalDataOffset(file);
    } else {
        dataFile = std::filesystem::path(dataName).is_absolute() ? std::filesystem::path(dataName)
                                                                 : file.parent_path() / dataName;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(dataFile, error);
    const std::uintmax_t available = error || size < skipped ? 0 : size - skipped;
    if (available < needed) {
        throw ImportError("cannot read " + file.string() + ": " + dataFile.string() + " holds " +
                          std::to_string(available) + " bytes of voxels, the header promises " +
                          std::to_string(needed));
    }
}

template <typename Reader> void Update(Reader& reader, const std::string& source) {
    try {
        reader.Update();
    } catch (const itk::ExceptionObject& failure) {
        throw ImportError("cannot read " + source + ": " + OneLine(failure.GetDescription()));
    }
}

float DecodeRawVoxel(const unsigned char* bytes, ImportOptions::RawType type) {
    switch (type) {
    case ImportOptions::RawType::UInt8:
        return bytes[0];
    case ImportOptions::RawType::Int16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
    case ImportOptions::RawType::UInt16:
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    case ImportOptions::RawType::Float32: {
        const std::uint32_t bits =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
    return 0.0f;
}

} // namespace

ScanReader::ScanReader(ProgressReporter& progress) : m_progress(progress) {
    RegisterFormats();
}

Scan ScanReader::Read(const ImportOptions& options) {
    const std::filesystem::path path = options.scanPath;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw ImportError("no such file or folder: " + options.scanPath);
    }
    if (std::filesystem::is_directory(status)) {
        if (options.raw) {
            throw ImportError("--raw describes a file, and " + options.scanPath + " is a folder");
        }
        return ReadSeries(path, options.seriesUid);
    }
    if (!options.seriesUid.empty()) {
        throw ImportError("--series picks a DICOM series in a folder, and " + options.scanPath +
                          " is a file");
    }
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        throw ImportError("cannot read " + options.scanPath + ": " + std::strerror(errno));
    }
    probe.close();
    return options.raw ? ReadRaw(path, *options.raw) : ReadImageFile(path);
}

Scan ScanReader::ReadSeries(const std::filesystem::path& folder, const std::string& seriesUid) {
    const std::string source = folder.string();
    const itk::GDCMSeriesFileNames::Pointer names = itk::GDCMSeriesFileNames::New();
    // Series are told apart by their Series Instance UID alone, the name --series takes.
    names->SetUseSeriesDetails(false);
    names->SetDirectory(source);
    const std::vector<std::string> uids = names->GetSeriesUIDs();
    if (uids.empty()) {
        throw ImportError("no DICOM series in " + source);
    }
    std::string chosen;
    std::size_t mostSlices = 0;
    std::vector<std::string> found;
    for (const std::string& uid : uids) {
        const std::size_t slices = names->GetFileNames(uid).size();
        found.push_back(uid + " (" + std::to_string(slices) + " slices)");
        if (seriesUid.empty() ? slices > mostSlices : uid == seriesUid) {
            chosen = uid;
            mostSlices = slices;
        }
    }
    if (chosen.empty()) {
        throw ImportError("no series " + seriesUid + " in " + source + "; it holds " +
                          Joined(found, ", "));
    }
    const std::vector<std::string> files = names->GetFileNames(chosen);

    const itk::GDCMImageIO::Pointer io = itk::GDCMImageIO::New();
    io->SetFileName(files.front());
    try {
        io->ReadImageInformation();
    } catch (const itk::ExceptionObject& failure) {
        throw ImportError("cannot read " + files.front() + ": " +
                          OneLine(failure.GetDescription()));
    }
    RequireGreyscaleVolume(*io, "the series in " + source);

    using SeriesReader = itk::ImageSeriesReader<Scan::Image>;
    const SeriesReader::Pointer reader = SeriesReader::New();
    reader->SetImageIO(io);
    reader->SetFileNames(files);
    m_progress.Watch(*reader, "Reading " + std::to_string(files.size()) + " slices");
    Update(*reader, "the series in " + source);
    m_progress.Finish();

    Scan scan;
    scan.image = reader->GetOutput();
    RequirePositiveSpacing(*scan.image, "the series in " + source);
    scan.isCt = IsCtModality(*io);
    scan.kind = std::string("DICOM ") + (scan.isCt ? "CT " : "") + "series";
    return scan;
}

Scan ScanReader::ReadImageFile(const std::filesystem::path& file) {
    const std::string source = file.string();
    const itk::ImageIOBase::Pointer io =
        itk::ImageIOFactory::CreateImageIO(source.c_str(), itk::IOFileModeEnum::ReadMode);
    if (!io) {
        throw ImportError("unsupported file " + source +
                          ": not DICOM, NIfTI, NRRD or MetaImage (a raw file needs --raw WxHxD "
                          "--type TYPE)");
    }
    io->SetFileName(source);
    try {
        io->ReadImageInformation();
    } catch (const itk::ExceptionObject& failure) {
        throw ImportError("cannot read " + source + ": " + OneLine(failure.GetDescription()));
    }
    RequireGreyscaleVolume(*io, source);
    if (auto* metaImage = dynamic_cast<itk::MetaImageIO*>(io.GetPointer())) {
        RequireCompleteMetaImageData(*metaImage, file);
    }

    using FileReader = itk::ImageFileReader<Scan::Image>;
    const FileReader::Pointer reader = FileReader::New();
    reader->SetImageIO(io);
    reader->SetFileName(source);
    m_progress.Watch(*reader, "Reading");
    Update(*reader, source);
    m_progress.Finish();

    Scan scan;
    scan.image = reader->GetOutput();
    auto* dicom = dynamic_cast<itk::GDCMImageIO*>(io.GetPointer());
    scan.isCt = dicom != nullptr && IsCtModality(*dicom);
    scan.kind = KindOf(*io);
    return scan;
}

Scan ScanReader::ReadRaw(const std::filesystem::path& file,
                         const ImportOptions::RawDescription& raw) {
    const std::string source = file.string();
    const std::size_t voxelBytes = ImportOptions::BytesPerVoxel(raw.type);
    const std::size_t voxelCount = raw.size[0] * raw.size[1] * raw.size[2];
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
    if (error || fileBytes != voxelCount * voxelBytes) {
        throw ImportError("raw size does not match: " + source + " holds " +
                          std::to_string(fileBytes) + " bytes, " + std::to_string(raw.size[0]) +
                          "x" + std::to_string(raw.size[1]) + "x" + std::to_string(raw.size[2]) +
                          " " + ImportOptions::Name(raw.type) + " voxels need " +
                          std::to_string(voxelCount * voxelBytes));
    }
    std::vector<unsigned char> bytes(voxelCount * voxelBytes);
    std::ifstream stream(file, std::ios::binary);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw ImportError("cannot read " + source + ": " + std::strerror(errno));
    }

    Scan scan;
    scan.image = Scan::Image::New();
    Scan::Image::SizeType size;
    Scan::Image::SpacingType spacing;
    Scan::Image::DirectionType direction;
    const std::array<VolumeGeometry::Vector, 3> axes = ViewerGrid::Axes();
    for (unsigned int axis = 0; axis < 3; ++axis) {
        size[axis] = raw.size[axis];
        spacing[axis] = raw.spacing[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            direction[component][axis] = axes[axis][component];
        }
    }
    scan.image->SetRegions(size);
    scan.image->SetSpacing(spacing);
    scan.image->SetDirection(direction);
    scan.image->Allocate();
    float* values = scan.image->GetBufferPointer();
    for (std::size_t voxel = 0; voxel < voxelCount; ++voxel) {
        values[voxel] = DecodeRawVoxel(&bytes[voxel * voxelBytes], raw.type);
    }
    scan.kind = std::string("raw ") + ImportOptions::Name(raw.type) + " file";
    return scan;
}

} // namespace Corvane
