#include "ScanReader.h"

#include "CheckedProduct.h"
#include "DicomSliceCheck.h"
#include "ImportError.h"
#include "InputFile.h"
#include "LibraryMessageMute.h"
#include "NiftiFileCheck.h"
#include "OmeZarrStore.h"
#include "SpacingLimits.h"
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
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

void RegisterFormats() {
    static const bool registered = [] {
        // GDCM writes its own warnings and errors about irregular files to standard error; the
        // user gets one line, and only when the import fails.
        gdcm::Trace::WarningOff();
        gdcm::Trace::ErrorOff();
        gdcm::Trace::DebugOff();
        itk::GDCMImageIOFactory::RegisterOneFactory();
        itk::NiftiImageIOFactory::RegisterOneFactory();
        itk::NrrdImageIOFactory::RegisterOneFactory();
        itk::MetaImageIOFactory::RegisterOneFactory();
        return true;
    }();
    static_cast<void>(registered);
}

// ITK's descriptions can run over several lines and start with "ITK ERROR: Class(0x...): ",
// which tells the user nothing; the user gets one line.
std::string OneLine(const std::string& text) {
    const std::string prefix = "ITK ERROR: ";
    std::string::size_type start = 0;
    if (text.compare(0, prefix.size(), prefix) == 0) {
        const std::string::size_type end = text.find("): ");
        start = end == std::string::npos ? prefix.size() : end + 3;
    }
    std::string line;
    for (char character : text.substr(start)) {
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

void RequireUsableSpacing(const std::vector<double>& spacing, const std::string& source) {
    const std::string problem = SpacingLimits::Problem(spacing);
    if (!problem.empty()) {
        std::vector<std::string> steps;
        std::transform(spacing.begin(), spacing.end(), std::back_inserter(steps), Number);
        throw ImportError(problem + " (" + Joined(steps, " x ") + " mm) in " + source);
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
    RequireUsableSpacing(spacing, source);
}

void RequireUsableSpacing(const Scan::Image& image, const std::string& source) {
    const Scan::Image::SpacingType spacing = image.GetSpacing();
    RequireUsableSpacing(std::vector<double>(spacing.Begin(), spacing.End()), source);
}

} // namespace

std::string ScanReader::KindOf(const itk::ImageIOBase& io) {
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

namespace {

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
// Returns the file that holds the voxels when it is a single one.
std::filesystem::path RequireCompleteMetaImageData(itk::MetaImageIO& io,
                                                   const std::filesystem::path& file) {
    const MetaImage& header = *io.GetMetaImagePointer();
    const std::string dataName = header.ElementDataFileName();
    const bool listed = dataName == "LIST" || dataName.find('%') != std::string::npos;
    if (listed) {
        return file;
    }
    const std::uintmax_t needed = io.GetImageSizeInBytes();
    std::filesystem::path dataFile = file;
    std::uintmax_t skipped = static_cast<std::uintmax_t>(header.HeaderSize());
    if (dataName == "LOCAL") {
        skipped += LocalDataOffset(file);
    } else {
        dataFile = std::filesystem::path(dataName).is_absolute() ? std::filesystem::path(dataName)
                                                                 : file.parent_path() / dataName;
        InputFile::RequireRegular(dataFile);
    }
    if (header.CompressedData() || header.HeaderSize() < 0) {
        return dataFile;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(dataFile, error);
    const std::uintmax_t available = error || size < skipped ? 0 : size - skipped;
    if (available < needed) {
        throw ImportError("cannot read " + file.string() + ": " + dataFile.string() + " holds " +
                          std::to_string(available) + " bytes of voxels, the header promises " +
                          std::to_string(needed));
    }
    return dataFile;
}

std::vector<double> NumbersIn(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        numbers.push_back(std::strtod(word.c_str(), nullptr));
    }
    return numbers;
}

// MetaIO fails on a spacing it cannot parse with an unrelated message, and ITK would turn some
// into 1; the header's own numbers are checked first.
void RequireMetaImageSpacing(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    while (std::getline(stream, line) && line.compare(0, 15, "ElementDataFile") != 0) {
        const std::string::size_type equals = line.find('=');
        const std::string key = Trimmed(line.substr(0, equals));
        if (equals != std::string::npos && (key == "ElementSpacing" || key == "ElementSize")) {
            std::vector<double> steps = NumbersIn(line.substr(equals + 1));
            steps.resize(std::min<std::size_t>(steps.size(), 3));
            RequireUsableSpacing(steps, file.string());
        }
    }
}

// The file a detached NRRD header names for its voxels, when it names a single one.
std::optional<std::filesystem::path> NrrdDataFile(const std::filesystem::path& header) {
    std::ifstream stream(header, std::ios::binary);
    std::string line;
    while (std::getline(stream, line) && !Trimmed(line).empty()) {
        const std::string::size_type colon = line.find(':');
        const std::string key = Trimmed(line.substr(0, colon));
        if (colon == std::string::npos || (key != "data file" && key != "datafile")) {
            continue;
        }
        const std::string name = Trimmed(line.substr(colon + 1));
        if (name.empty() || name.find(' ') != std::string::npos || name == "LIST") {
            return std::nullopt;
        }
        const std::filesystem::path path(name);
        return path.is_absolute() ? path : header.parent_path() / path;
    }
    return std::nullopt;
}

// Deflate, the strongest compression MetaImage, NRRD and NIfTI use, packs at most 1032 bytes
// into one. A header claiming more voxels than that would let ITK allocate the claim before it
// finds the data missing; such a claim is refused whatever the encoding.
const std::uint64_t LargestDeflateRatio = 1032;

void RequireClaimWithinFiles(const itk::ImageIOBase& io,
                             const std::vector<std::filesystem::path>& files,
                             const std::string& source) {
    std::optional<std::uint64_t> claimed =
        CheckedProduct({io.GetComponentSize(), io.GetNumberOfComponents()});
    for (unsigned int axis = 0; claimed && axis < io.GetNumberOfDimensions(); ++axis) {
        claimed = CheckedProduct({*claimed, io.GetDimensions(axis)});
    }
    std::uint64_t present = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const bool repeated =
            std::find(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(index),
                      files[index]) != files.begin() + static_cast<std::ptrdiff_t>(index);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(files[index], error);
        present += repeated || error ? 0 : size;
    }
    if (!claimed || *claimed / LargestDeflateRatio > present) {
        throw ImportError("cannot read " + source + ": its header claims " +
                          (claimed ? std::to_string(*claimed) : std::string("more than 2^64")) +
                          " bytes of voxels, more than its " + std::to_string(present) +
                          " bytes hold even compressed");
    }
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsNiftiName(const std::string& name) {
    for (const char* suffix : {".nii", ".nii.gz", ".hdr", ".hdr.gz"}) {
        if (EndsWith(name, suffix)) {
            return true;
        }
    }
    return false;
}

bool IsMetaImageName(const std::string& name) {
    return EndsWith(name, ".mha") || EndsWith(name, ".mhd");
}

// A folder is read file by file; a fifo or a device among them would block the listing.
void RequireNoSpecialFiles(const std::filesystem::path& folder) {
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::file_status status = entry.status(error);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            InputFile::RequireRegular(entry.path());
        }
    }
}

template <typename Reader> void Update(Reader& reader, const std::string& source) {
    const LibraryMessageMute mute;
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
        if (OmeZarrStore::IsStore(path)) {
            return ReadStore(path);
        }
        return ReadSeries(path, options.seriesUid);
    }
    if (!options.seriesUid.empty()) {
        throw ImportError("--series picks a DICOM series in a folder, and " + options.scanPath +
                          " is a file");
    }
    InputFile::RequireRegular(path);
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        throw ImportError("cannot read " + options.scanPath + ": " + std::strerror(errno));
    }
    probe.close();
    return options.raw ? ReadRaw(path, *options.raw) : ReadImageFile(path);
}

Scan ScanReader::ReadStore(const std::filesystem::path& folder) {
    const OmeZarrStore store = OmeZarrStore::Open(folder);
    Scan scan = store.ReadLevel(0, [this](double done) {
        m_progress.Report("Reading", done);
        return true;
    });
    m_progress.Finish();
    return scan;
}

Scan ScanReader::ReadSeries(const std::filesystem::path& folder, const std::string& seriesUid) {
    const std::string source = folder.string();
    RequireNoSpecialFiles(folder);
    const LibraryMessageMute mute;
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
    DicomSliceCheck::Require(files);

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
    RequireUsableSpacing(*scan.image, "the series in " + source);
    scan.isCt = IsCtModality(*io);
    scan.kind = std::string("DICOM ") + (scan.isCt ? "CT " : "") + "series";
    scan.files.assign(files.begin(), files.end());
    return scan;
}

itk::ImageIOBase::Pointer ScanReader::OpenImageFile(const std::filesystem::path& file,
                                                    std::vector<std::filesystem::path>& files) {
    const std::string source = file.string();
    files = {file};
    if (IsNiftiName(source)) {
        files.push_back(NiftiFileCheck::Require(file));
    } else if (IsMetaImageName(source)) {
        RequireMetaImageSpacing(file);
    }
    const LibraryMessageMute mute;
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
        files.push_back(RequireCompleteMetaImageData(*metaImage, file));
    } else if (KindOf(*io) == "NRRD file") {
        if (const std::optional<std::filesystem::path> dataFile = NrrdDataFile(file)) {
            InputFile::RequireRegular(*dataFile);
            files.push_back(*dataFile);
        }
    } else if (KindOf(*io) == "DICOM file") {
        DicomSliceCheck::Require({source});
    }
    if (KindOf(*io) != "DICOM file") {
        RequireClaimWithinFiles(*io, files, source);
    }
    return io;
}

Scan ScanReader::ReadImageFile(const std::filesystem::path& file) {
    const std::string source = file.string();
    std::vector<std::filesystem::path> files;
    const itk::ImageIOBase::Pointer io = OpenImageFile(file, files);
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
    scan.files = files;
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
    scan.files = {file};
    return scan;
}

} // namespace Corvane
