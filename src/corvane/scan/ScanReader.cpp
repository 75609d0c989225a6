/*
 * Turns the path in the import options into a filled Scan, or throws with a one-line reason for
 * the user. Read wraps ReadScan, which sends a folder to the OME-Zarr or DICOM series path and a
 * file to the raw, series or single-image path. The ITK paths share one order: check the header,
 * choose a voxel type from it with InOwnType, let a reader fill the image, then record kind, files
 * and display window. Header claims are weighed against file sizes before the volume is allocated,
 * so a new format needs its checks in that place too.
 */
#include "ScanReader.h"

#include "CheckedProduct.h"
#include "DataFileList.h"
#include "DeflatedBytes.h"
#include "DicomSeriesFinder.h"
#include "DicomSliceCheck.h"
#include "GzipFile.h"
#include "ImportError.h"
#include "InputFile.h"
#include "LibraryMessage.h"
#include "LibraryMessageMute.h"
#include "NiftiFileCheck.h"
#include "NiftiVoxelReader.h"
#include "NoFiniteValue.h"
#include "OmeZarrStore.h"
#include "SpacingLimits.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include <gdcmTrace.h>
#include <itkGDCMImageIO.h>
#include <itkGDCMImageIOFactory.h>
#include <itkImageFileReader.h>
#include <itkImageIOFactory.h>
#include <itkImageSeriesReader.h>
#include <itkMetaImageIO.h>
#include <itkMetaImageIOFactory.h>
#include <itkNiftiImageIOFactory.h>
#include <itkNrrdImageIOFactory.h>
#include <metaImage.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

// The work sits in the initialiser of a static local, so it runs once per process however many
// ScanReaders are made. Without that, each new reader would register the same factories again.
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
    // The flag exists only for its initialiser; the cast keeps compilers from warning that it is
    // unused.
    static_cast<void>(registered);
}

// The separator goes in only once text holds something: {"512", "512", "90"} with " x " gives "512
// x 512 x 90". An empty list gives an empty string, and empty parts at the front get no separator.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// Stream formatting keeps up to six significant digits and drops trailing zeros, so 0.7 appears as
// "0.7" where std::to_string would give "0.700000". It is meant for messages; the text may not
// read back as the same value.
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Only spaces and tabs are stripped: " CT " has its first kept character at 1 and its last at 2,
// so two characters are taken. Blank text has no first character, and npos must be caught before
// substr, which throws for a start beyond the end.
std::string Trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t");
    const std::string::size_type last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// An empty text from SpacingLimits::Problem means the spacing is usable. The message lists every
// step, not just the bad one, for instance "(0.7 x 0 x 1 mm)".
void RequireUsableSpacing(const std::vector<double>& spacing, const std::string& source) {
    const std::string problem = SpacingLimits::Problem(spacing);
    if (!problem.empty()) {
        std::vector<std::string> steps;
        std::transform(spacing.begin(), spacing.end(), std::back_inserter(steps), Number);
        throw ImportError(problem + " (" + Joined(steps, " x ") + " mm) in " + source);
    }
}

// Whatever the format, an origin or direction the grid arithmetic cannot use: a non-finite number,
// an origin farther than any scanner's, a direction of no length. ITK takes them as they are and
// the picture comes out blank.
void RequireUsablePlacement(const itk::ImageIOBase& io, const std::string& source) {
    // A 2D image has only two axes to ask about, and axes past the third play no part in the
    // volume's placement, so the loop covers at most three.
    const unsigned int axes = std::min(io.GetNumberOfDimensions(), 3u);
    for (unsigned int axis = 0; axis < axes; ++axis) {
        const double origin = io.GetOrigin(axis);
        if (!SpacingLimits::WithinReach(origin)) {
            throw ImportError("cannot read " + source + ": its origin " + Number(origin) +
                              " mm lies beyond " + Number(SpacingLimits::FarthestPosition) + " mm");
        }
        const std::vector<double> direction = io.GetDirection(axis);
        double length = 0.0;
        for (double component : direction) {
            length += component * component;
        }
        // length is the squared length, so the limit refuses vectors shorter than 1e-6: (1e-7, 0,
        // 0) sums to 1e-14. One NaN or infinite component makes the whole sum non-finite, which is
        // why testing the sum is enough.
        if (!std::isfinite(length) || length < 1e-12) {
            std::vector<std::string> components;
            std::transform(direction.begin(), direction.end(), std::back_inserter(components),
                           Number);
            throw ImportError("cannot read " + source + ": its direction " +
                              Joined(components, " ") + " is not a direction");
        }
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
        // Extra axes are accepted while they are one voxel long: 512 x 512 x 90 x 1 passes, 512 x
        // 512 x 90 x 5 is refused. Spacing is gathered for the first three axes only, so the step
        // of a fourth one cannot fail the check.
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
    RequireUsablePlacement(io, source);
}

// Checks an image that has already been read. ReadSeries needs this form because the distance
// between slices comes from the whole series and is not settled by the one slice header checked
// earlier.
void RequireUsableSpacing(const itk::ImageBase<3>& image, const std::string& source) {
    const itk::ImageBase<3>::SpacingType spacing = image.GetSpacing();
    RequireUsableSpacing(std::vector<double>(spacing.Begin(), spacing.End()), source);
}

} // namespace

// The returned text is shown to the user and also compared by OpenImageFile and ReadImageFile to
// choose format-specific steps. Rewording a string here means changing those comparisons too. Any
// class name other than the three tested counts as DICOM.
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
    // A file without the modality tag is not CT. The value is trimmed first because DICOM text may
    // be padded with spaces.
    return io.GetValueFromTag("0008|0060", modality) && Trimmed(modality) == "CT";
}

// The first value of a tag that may hold several ("40\\400"), if it is a finite number.
std::optional<double> FirstNumber(itk::GDCMImageIO& io, const char* tag) {
    std::string text;
    if (!io.GetValueFromTag(tag, text)) {
        return std::nullopt;
    }
    // Without a backslash find gives npos and the whole text is taken; "40\\400" is cut to "40".
    const std::string first = Trimmed(text.substr(0, text.find('\\')));
    char* end = nullptr;
    const double value = std::strtod(first.c_str(), &end);
    // strtod must have stopped at the terminator, so "40 HU" is no number. Empty text needs its
    // own test: strtod then stops at the terminator as well and returns 0, which would pass for a
    // real value.
    if (first.empty() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// WindowCenter and WindowWidth, when both are there and the width is positive.
std::optional<std::array<double, 2>> DicomWindow(itk::GDCMImageIO& io) {
    // Both tags give their first value, so centre and width stay a pair: centres 40 and 600 with
    // widths 400 and 2000 give the window 40, 400.
    const std::optional<double> centre = FirstNumber(io, "0028|1050");
    const std::optional<double> width = FirstNumber(io, "0028|1051");
    if (!centre || !width || !(*width > 0.0)) {
        return std::nullopt;
    }
    return std::array<double, 2>{*centre, *width};
}

// Where the voxels start in a MetaImage file that holds its own data: after the line that names
// the data file, which is the header's last.
std::uintmax_t LocalDataOffset(const std::filesystem::path& file) {
    // Binary mode keeps the stream position a true byte count, which the caller uses to skip to
    // the voxels. After getline the position is just past the line break, at the first voxel byte.
    // The 15 is the length of "ElementDataFile".
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.compare(0, 15, "ElementDataFile") == 0) {
            return static_cast<std::uintmax_t>(stream.tellg());
        }
    }
    return 0;
}

// Deflate, the strongest compression MetaImage, NRRD and NIfTI use, packs at most 1032 bytes
// into one. A header claiming more voxels than that would let ITK allocate the claim before it
// finds the data missing; such a claim is refused, and an uncompressed one (ratio 1) that is
// larger than its files.
const std::uint64_t LargestDeflateRatio = 1032;

void RequireClaimWithinFiles(const itk::ImageIOBase& io,
                             const std::vector<std::filesystem::path>& files,
                             const std::string& source, std::uint64_t ratio = LargestDeflateRatio) {
    // The claim is the size before compression. It becomes empty as soon as a product no longer
    // fits 64 bits, which ends the loop and counts as too large.
    std::optional<std::uint64_t> claimed =
        CheckedProduct({io.GetComponentSize(), io.GetNumberOfComponents()});
    for (unsigned int axis = 0; claimed && axis < io.GetNumberOfDimensions(); ++axis) {
        claimed = CheckedProduct({*claimed, io.GetDimensions(axis)});
    }
    std::uint64_t present = 0;
    for (std::size_t index = 0; index < files.size(); ++index) {
        // The same path may stand in the list twice: for a MetaImage with local data,
        // OpenImageFile lists the file as header and again as data. Its size must count once, or
        // the limit would double.
        const bool repeated =
            std::find(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(index),
                      files[index]) != files.begin() + static_cast<std::ptrdiff_t>(index);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(files[index], error);
        // A file whose size cannot be read adds nothing, so it can only make the check stricter.
        present += repeated || error ? 0 : size;
    }
    // A 512 x 512 x 100 scan of 16-bit values claims 52,428,800 bytes; divided by 1032 that is
    // 50,803, so files totalling less are refused. The division rounds down, in the file's favour.
    // With ratio 1 the claim is compared as it stands, and header bytes count as present.
    if (!claimed || *claimed / ratio > present) {
        throw ImportError("cannot read " + source + ": its header claims " +
                          (claimed ? std::to_string(*claimed) : std::string("more than 2^64")) +
                          " bytes of voxels, more than its " + std::to_string(present) +
                          (ratio > 1 ? " bytes hold even compressed" : " bytes hold"));
    }
}

// ITK's MetaImage reader takes a data block shorter than its header promises, warns on standard
// error and leaves the rest of the volume undefined; such a file is refused before reading, and
// so is a compressed block that inflates to less or breaks. Returns the files that hold the
// voxels.
std::vector<std::filesystem::path> RequireCompleteMetaImageData(itk::MetaImageIO& io,
                                                                const std::filesystem::path& file) {
    // Works on the header MetaIO has already parsed, so ReadImageInformation must have run on io
    // before this is called.
    const MetaImage& header = *io.GetMetaImagePointer();
    const std::string dataName = header.ElementDataFileName();
    const std::string source = file.string();
    const std::uintmax_t needed = io.GetImageSizeInBytes();
    // A negative header size counts as none; cast to an unsigned type it would become an enormous
    // number of bytes to skip.
    std::uintmax_t skipped = static_cast<std::uintmax_t>(std::max(header.HeaderSize(), 0));
    std::vector<std::filesystem::path> dataFiles = {file};
    if (dataName == "LOCAL") {
        // With local data the text header lies in front of the voxels, so its length is added to
        // any header size the file states.
        skipped += LocalDataOffset(file);
    } else {
        dataFiles =
            DataFileList::Named(dataName, DataFileList::LinesAfter(file, "ElementDataFile", '='),
                                file.parent_path(), source);
    }
    if (header.CompressedData()) {
        // A claim no stream could inflate to is refused before any inflating.
        std::vector<std::filesystem::path> allFiles = {file};
        // For local data the list now names the file twice; RequireClaimWithinFiles counts a
        // repeated path once.
        allFiles.insert(allFiles.end(), dataFiles.begin(), dataFiles.end());
        RequireClaimWithinFiles(io, allFiles, source);
    }
    // The voxels are taken to be spread evenly: 52,428,800 bytes in 100 files means 524,288 in
    // each. Every file is held to its own share, so a long one cannot hide a short one.
    const std::uintmax_t neededEach = needed / dataFiles.size();
    for (const std::filesystem::path& dataFile : dataFiles) {
        std::uintmax_t available = 0;
        if (header.CompressedData()) {
            // The header promises uncompressed bytes, so a compressed file has to be measured by
            // what it inflates to; its size on disk says nothing about a missing end.
            const DeflatedBytes::Count inflated = DeflatedBytes::Inflate(dataFile, skipped);
            if (!inflated.problem.empty()) {
                throw ImportError("cannot read " + source + ": " + inflated.problem + " in " +
                                  dataFile.string());
            }
            available = inflated.bytes;
        } else {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(dataFile, error);
            // The test for size < skipped comes first because the subtraction is unsigned: a
            // 100-byte file with 348 bytes to skip would otherwise seem to hold a huge amount.
            available = error || size < skipped ? 0 : size - skipped;
        }
        if (available < neededEach) {
            throw ImportError("cannot read " + source + ": " + dataFile.string() + " holds " +
                              std::to_string(available) + " bytes of voxels, the header promises " +
                              std::to_string(neededEach));
        }
    }
    return dataFiles;
}

// Words are read with strtod, not straight from the stream into a double, because strtod also
// accepts "nan" and "inf". Those values then reach the checks in RequireMetaImageNumbers.
std::vector<double> NumbersIn(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        numbers.push_back(std::strtod(word.c_str(), nullptr));
    }
    return numbers;
}

// MetaIO fails on a spacing or position it cannot parse with an unrelated message (a stale "No
// such file or directory"), and ITK would turn some spacings into 1; the header's own numbers are
// checked first.
void RequireMetaImageNumbers(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string line;
    // The scan stops at the data file line, the header's last, since binary voxels may follow it.
    while (std::getline(stream, line) && line.compare(0, 15, "ElementDataFile") != 0) {
        const std::string::size_type equals = line.find('=');
        const std::string key = Trimmed(line.substr(0, equals));
        if (equals == std::string::npos) {
            continue;
        }
        std::vector<double> numbers = NumbersIn(line.substr(equals + 1));
        // Cuts the list to the first three numbers and never pads it; a 2D header keeps its two.
        numbers.resize(std::min<std::size_t>(numbers.size(), 3));
        if (key == "ElementSpacing" || key == "ElementSize") {
            RequireUsableSpacing(numbers, file.string());
        }
        const bool position = key == "Offset" || key == "Position" || key == "Origin";
        if (position && !std::all_of(numbers.begin(), numbers.end(), SpacingLimits::WithinReach)) {
            throw ImportError("cannot read " + file.string() + ": its " + key + " " +
                              Trimmed(line.substr(equals + 1)) + " is not a position within " +
                              Number(SpacingLimits::FarthestPosition) + " mm");
        }
    }
}

// Whether an NRRD header's encoding compresses (gzip, bzip2); raw, text and hex do not.
bool NrrdIsCompressed(const std::filesystem::path& header) {
    // An NRRD header ends at the first blank line, so the loop stops there and never takes voxel
    // bytes for fields.
    std::ifstream stream(header, std::ios::binary);
    std::string line;
    while (std::getline(stream, line) && !Trimmed(line).empty()) {
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == "encoding") {
            const std::string encoding = Trimmed(line.substr(colon + 1));
            return encoding == "gzip" || encoding == "gz" || encoding == "bzip2" ||
                   encoding == "bz2";
        }
    }
    // With no encoding field found, compression is assumed. That gives the file the wider limit in
    // RequireClaimWithinFiles, so nothing is refused on a guess.
    return true;
}

// The files a detached NRRD header names for its voxels; none when they follow the header.
std::vector<std::filesystem::path> NrrdDataFiles(const std::filesystem::path& header) {
    std::ifstream stream(header, std::ios::binary);
    std::string line;
    while (std::getline(stream, line) && !Trimmed(line).empty()) {
        const std::string::size_type colon = line.find(':');
        const std::string key = Trimmed(line.substr(0, colon));
        if (colon == std::string::npos || (key != "data file" && key != "datafile")) {
            continue;
        }
        // The first matching field decides. The value goes along with the lines that follow it,
        // because NRRD can list its data files one per line below the field, and with the header's
        // folder for relative names.
        return DataFileList::Named(line.substr(colon + 1),
                                   DataFileList::LinesAfter(header, key, ':'), header.parent_path(),
                                   header.string());
    }
    return {};
}

// The size test comes first because the subtraction would wrap for a text shorter than the suffix.
// Case matters: "A.NII" does not end with ".nii".
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The name alone decides two things: ReadScan does not look for a DICOM series in such a file, and
// OpenImageFile runs NiftiFileCheck on it before ITK sees it.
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

// Called on the raw path and on the path for files that belong to no series, so that a --series
// option there is reported and not silently ignored.
void RequireNoSeries(const ImportOptions& options) {
    if (!options.seriesUid.empty()) {
        throw ImportError("--series picks a DICOM series, and " + options.scanPath +
                          " is not a DICOM file");
    }
}

// "series \"Axial 1 mm\": 120 slices, spacing 0.7 x 0.7 x 1 mm (the longest of 2; --series UID
// picks another)".
std::string SeriesLine(const DicomSeriesFinder::Series& series, const itk::ImageBase<3>& image,
                       std::size_t seriesCount) {
    // The spacing comes from the finished volume, so its third number is the step between slices
    // as read.
    const itk::ImageBase<3>::SpacingType spacing = image.GetSpacing();
    std::string line =
        "series " + (series.description.empty() ? series.uid : "\"" + series.description + "\"") +
        ": " + std::to_string(series.files.size()) + " slices, spacing " + Number(spacing[0]) +
        " x " + Number(spacing[1]) + " x " + Number(spacing[2]) + " mm";
    if (seriesCount > 1) {
        line += " (one of " + std::to_string(seriesCount) + "; --series UID picks another)";
    }
    return line;
}

// step(), with ITK's failures as one line that names source.
template <typename Step> void ReadStep(const std::string& source, Step step) {
    // The mute lasts until the method is left, also by an exception. Only ITK's exceptions are
    // turned into ImportError; others, such as an ImportError thrown inside step, pass through as
    // they are.
    const LibraryMessageMute mute;
    try {
        step();
    } catch (const itk::ExceptionObject& failure) {
        throw ImportError("cannot read " + source + ": " +
                          LibraryMessage::OneLine(failure.GetDescription()));
    }
}

// Runs reader, its progress shown under label, and returns its image.
template <typename Reader>
ScanVoxels RunReader(Reader& reader, ProgressReporter& progress, const std::string& label,
                     const std::string& source) {
    // Watch has to come before Update, since Update does the reading that is to be shown. Finish
    // is reached only when the read succeeds.
    progress.Watch(reader, label);
    ReadStep(source, [&] { reader.Update(); });
    progress.Finish();
    // The smart pointer shares ownership of the image, so it is still valid when the caller's
    // reader is destroyed.
    const typename Reader::OutputImageType::Pointer image = reader.GetOutput();
    return ScanVoxels(image);
}

// read(Value{}) for the type the scan's values are held in: the file's own when it holds whole
// numbers of 16 bits or fewer (8-bit signed ones in 16), floats otherwise.
template <typename Read> ScanVoxels InOwnType(itk::IOComponentEnum component, Read read) {
    // The zero passed to read carries only a type; callers take decltype(value) from it to pick
    // their image and reader classes. A format's 32-bit integers go to float, which is exact for
    // whole numbers up to 2^24: 16,777,217 becomes 16,777,216.
    switch (component) {
    case itk::IOComponentEnum::UCHAR:
        return read(std::uint8_t{});
    case itk::IOComponentEnum::CHAR:
    case itk::IOComponentEnum::SHORT:
        return read(std::int16_t{});
    case itk::IOComponentEnum::USHORT:
        return read(std::uint16_t{});
    default:
        return read(float{});
    }
}

// Maps the raw type so that ReadRaw can share InOwnType with the other paths. The four cases cover
// types InOwnType holds without conversion.
itk::IOComponentEnum ComponentOf(ImportOptions::RawType type) {
    switch (type) {
    case ImportOptions::RawType::UInt8:
        return itk::IOComponentEnum::UCHAR;
    case ImportOptions::RawType::Int16:
        return itk::IOComponentEnum::SHORT;
    case ImportOptions::RawType::UInt16:
        return itk::IOComponentEnum::USHORT;
    case ImportOptions::RawType::Float32:
        return itk::IOComponentEnum::FLOAT;
    }
    return itk::IOComponentEnum::FLOAT;
}

// Puts the bytes together lowest first, so the result is the same on any machine. The bytes 0x18
// 0xFC form 0xFC18, 64536 unsigned and -1000 as Int16. A float holds every 16-bit whole number
// exactly, so the way through float loses nothing. The caller must supply as many bytes as the
// type needs.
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
        // Copying the bits is the defined way to view an integer as a float; the bytes 00 00 80 3F
        // give 0x3F800000, which is 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
    return 0.0f;
}

// Decodes the stream's voxels a chunk at a time, so that the bytes are never held whole beside
// the values. Returns the bytes read, fewer than the voxels need when the stream ends early.
using ByteReader = std::function<std::uint64_t(unsigned char* destination, std::size_t count)>;

// Relies on read returning less than was asked only at the end of the data or on a failure,
// because the first short read ends the loop. values must have room for voxelCount entries.
template <typename Value>
std::uint64_t DecodeRawVoxels(const ByteReader& read, ImportOptions::RawType type, Value* values,
                              std::size_t voxelCount) {
    const std::size_t voxelBytes = ImportOptions::BytesPerVoxel(type);
    // A chunk is 262,144 voxels, 512 KiB at 16 bits. A volume of 600,000 voxels takes three
    // rounds: two full ones and a last one of 75,712.
    const std::size_t chunkVoxels = std::size_t(1) << 18;
    std::vector<unsigned char> chunk(chunkVoxels * voxelBytes);
    std::uint64_t total = 0;
    for (std::size_t first = 0; first < voxelCount; first += chunkVoxels) {
        const std::size_t count = std::min(chunkVoxels, voxelCount - first);
        const std::uint64_t bytesRead = read(chunk.data(), count * voxelBytes);
        total += bytesRead;
        // Only whole voxels are decoded: 5 bytes of 16-bit data give two values, while total still
        // counts all 5. Voxels after a short read stay unset, so the caller must compare the total
        // before using the image.
        for (std::size_t voxel = 0; voxel < bytesRead / voxelBytes; ++voxel) {
            values[first + voxel] =
                static_cast<Value>(DecodeRawVoxel(&chunk[voxel * voxelBytes], type));
        }
        if (bytesRead < count * voxelBytes) {
            break;
        }
    }
    return total;
}

// Looks for one finite value and stops there, so whole-number voxels pass at the first one. The
// cast to float gives isfinite one type to work on for each voxel type. An image with no voxels
// has no finite value and is refused too.
void RequireFiniteValue(const Scan& scan, const std::string& source) {
    const bool anyFinite = scan.voxels.Visit([](const auto& image) {
        const auto* values = image.GetBufferPointer();
        const std::size_t count = image.GetLargestPossibleRegion().GetNumberOfPixels();
        return std::any_of(values, values + count,
                           [](auto value) { return std::isfinite(static_cast<float>(value)); });
    });
    if (!anyFinite) {
        throw NoFiniteValue(source);
    }
}

} // namespace

// The formats are registered here because CreateImageIO, used by OpenImageFile, can only offer
// factories that are already known.
ScanReader::ScanReader(ProgressReporter& progress) : m_progress(progress) {
    RegisterFormats();
}

Scan ScanReader::Read(const ImportOptions& options) {
    try {
        Scan scan = ReadScan(options);
        // Run on the result of every path, so a reader added to ReadScan gets this check without
        // calling it.
        RequireFiniteValue(scan, options.scanPath);
        return scan;
    } catch (const itk::ExceptionObject& failure) {
        // Some of ITK's getters throw on what its readers let through (an unknown voxel type).
        throw ImportError("cannot read " + options.scanPath + ": " +
                          LibraryMessage::OneLine(failure.GetDescription()));
    }
}

Scan ScanReader::ReadScan(const ImportOptions& options) {
    const std::filesystem::path path = options.scanPath;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A status that could not be determined counts as not existing here, so a failed lookup also
    // ends in this message.
    if (!std::filesystem::exists(status)) {
        throw ImportError("no such file or folder: " + options.scanPath);
    }
    if (std::filesystem::is_directory(status)) {
        if (options.raw) {
            throw ImportError("--raw describes a file, and " + options.scanPath + " is a folder");
        }
        // A store is a folder as well, so it has to be recognised before the folder's files are
        // searched for DICOM series.
        if (OmeZarrStore::IsStore(path)) {
            return ReadStore(path);
        }
        return ReadSeries(DicomSeriesFinder::FilesUnder(path), options.scanPath, options.seriesUid);
    }
    // Comes before the probe opens the path, because opening a named pipe for reading can wait
    // until something writes to it.
    InputFile::RequireRegular(path);
    // Opened only to learn whether it can be, so that the user gets the system's reason and not a
    // format reader's message. errno is read straight after the failed open, before another call
    // can change it.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        throw ImportError("cannot read " + options.scanPath + ": " + std::strerror(errno));
    }
    probe.close();
    if (options.raw) {
        RequireNoSeries(options);
        return ReadRaw(path, *options.raw);
    }
    // A bare name such as "slice.dcm" has no parent path, and the empty text would name no folder;
    // "." stands for the current one.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    // A DICOMDIR is an index without pixels of its own, so the files under its folder are read in
    // its place.
    if (DicomSeriesFinder::IsDicomDir(path)) {
        return ReadSeries(DicomSeriesFinder::FilesUnder(folder), options.scanPath,
                          options.seriesUid);
    }
    // One file of a series opens the series, from the files beside it.
    const std::string ownSeries = IsNiftiName(options.scanPath) || IsMetaImageName(options.scanPath)
                                      ? std::string()
                                      : DicomSeriesFinder::SeriesOf(path);
    if (ownSeries.empty()) {
        RequireNoSeries(options);
        return ReadImageFile(path);
    }
    const std::vector<std::string> beside = DicomSeriesFinder::FilesBeside(path);
    const std::string wanted = options.seriesUid.empty() ? ownSeries : options.seriesUid;
    const std::vector<DicomSeriesFinder::Series> found = DicomSeriesFinder::Find(beside);
    // True when no series found here has the wanted UID and more than one file. If the wanted
    // series is the file's own, it is read as a single image, which suits a lone slice or a
    // multi-frame file. If --series names another one, ReadSeries takes over and either reads it
    // or lists what is there.
    const bool alone = std::none_of(found.begin(), found.end(), [&](const auto& series) {
        return series.uid == wanted && series.files.size() > 1;
    });
    return alone && wanted == ownSeries ? ReadImageFile(path) : ReadSeries(beside, folder, wanted);
}

Scan ScanReader::ReadStore(const std::filesystem::path& folder) {
    const OmeZarrStore store = OmeZarrStore::Open(folder);
    // Level 0 is the full-resolution level in OME-Zarr's order. The store returns the Scan already
    // filled, so nothing is added here.
    Scan scan = store.ReadLevel(0, [this](double done) {
        m_progress.Report("Reading", done);
        return true;
    });
    m_progress.Finish();
    return scan;
}

Scan ScanReader::ReadSeries(const std::vector<std::string>& candidates, const std::string& source,
                            const std::string& seriesUid) {
    // Held for the whole method, because finding and ordering the series happen outside ReadStep,
    // which mutes only its own step.
    const LibraryMessageMute mute;
    const std::vector<DicomSeriesFinder::Series> found = DicomSeriesFinder::Find(candidates);
    if (found.empty()) {
        throw ImportError("no DICOM series in " + source);
    }
    std::vector<std::string> listed;
    for (const DicomSeriesFinder::Series& series : found) {
        listed.push_back(series.uid + " (" + std::to_string(series.files.size()) + " slices)");
    }
    const auto named = std::find_if(found.begin(), found.end(),
                                    [&](const auto& series) { return series.uid == seriesUid; });
    // Must come before named is dereferenced below: an unknown UID leaves it at the end of the
    // list.
    if (!seriesUid.empty() && named == found.end()) {
        throw ImportError("no series " + seriesUid + " in " + source + "; it holds " +
                          Joined(listed, ", "));
    }
    // A copy, because Order changes the list of files and found is const. Without a UID the first
    // series that Find returns is taken.
    DicomSeriesFinder::Series chosen = seriesUid.empty() ? found.front() : *named;
    // The order of the files becomes the order of the slices in the volume, so this has to happen
    // before the names go to the reader. It also settles which file is the front one whose header
    // is read below.
    DicomSeriesFinder::Order(chosen);
    const std::vector<std::string>& files = chosen.files;
    DicomSliceCheck::Require(files);

    const itk::GDCMImageIO::Pointer io = itk::GDCMImageIO::New();
    // One slice's header stands for the series when the voxel type is chosen and colour is
    // refused; the other slices are not opened at this point.
    io->SetFileName(files.front());
    ReadStep(files.front(), [&] { io->ReadImageInformation(); });
    RequireGreyscaleVolume(*io, "the series in " + source);

    Scan scan;
    scan.voxels = InOwnType(io->GetComponentType(), [&](auto value) {
        using Image = ScanVoxels::ImageOf<decltype(value)>;
        using SeriesReader = itk::ImageSeriesReader<Image>;
        const typename SeriesReader::Pointer reader = SeriesReader::New();
        reader->SetImageIO(io);
        reader->SetFileNames(files);
        return RunReader(*reader, m_progress, "Reading " + std::to_string(files.size()) + " slices",
                         "the series in " + source);
    });
    // Repeats the spacing check on the volume, since the step between slices is known only now
    // that all of them have been read.
    RequireUsableSpacing(*scan.voxels.Base(), "the series in " + source);
    scan.isCt = IsCtModality(*io);
    scan.dicomWindow = DicomWindow(*io);
    scan.kind = std::string("DICOM ") + (scan.isCt ? "CT " : "") + "series";
    scan.files.assign(files.begin(), files.end());
    scan.series = SeriesLine(chosen, *scan.voxels.Base(), found.size());
    return scan;
}

// Returns an io whose header has been read and checked but whose voxels have not. On return files
// starts with file itself, followed by any data files; a path may appear twice. ReadImageFile
// passes the list on as the scan's files.
itk::ImageIOBase::Pointer ScanReader::OpenImageFile(const std::filesystem::path& file,
                                                    std::vector<std::filesystem::path>& files) {
    const std::string source = file.string();
    files = {file};
    if (IsNiftiName(source)) {
        files.push_back(NiftiFileCheck::Require(file));
    } else if (IsMetaImageName(source)) {
        // Works on the header's text, so it has to run before ReadImageInformation lets MetaIO
        // parse the same lines.
        RequireMetaImageNumbers(file);
    }
    const LibraryMessageMute mute;
    // Asks the registered factories which of them can read the file; the pointer is null when none
    // can.
    const itk::ImageIOBase::Pointer io =
        itk::ImageIOFactory::CreateImageIO(source.c_str(), itk::IOFileModeEnum::ReadMode);
    if (!io) {
        throw ImportError("unsupported file " + source +
                          ": not DICOM, NIfTI, NRRD or MetaImage (a raw file needs --raw WxHxD "
                          "--type TYPE)");
    }
    // The NRRD library opens the data files while it reads the header.
    if (KindOf(*io) == "NRRD file") {
        const std::vector<std::filesystem::path> dataFiles = NrrdDataFiles(file);
        files.insert(files.end(), dataFiles.begin(), dataFiles.end());
    }
    // GDCM reads what it can of the pixels' description, and aborts on some, with the header.
    if (KindOf(*io) == "DICOM file") {
        DicomSliceCheck::Require({source});
        // A lone slice's position and orientation are checked as a series' are: ITK takes a NaN
        // orientation for none.
        DicomSeriesFinder::Series alone;
        alone.files = {source};
        DicomSeriesFinder::Order(alone);
    }
    io->SetFileName(source);
    ReadStep(source, [&] { io->ReadImageInformation(); });
    RequireGreyscaleVolume(*io, source);
    if (auto* metaImage = dynamic_cast<itk::MetaImageIO*>(io.GetPointer())) {
        // Placed after ReadImageInformation because it uses the parsed header, and before any
        // voxel is read.
        const std::vector<std::filesystem::path> dataFiles =
            RequireCompleteMetaImageData(*metaImage, file);
        files.insert(files.end(), dataFiles.begin(), dataFiles.end());
    }
    // DICOM is left out because its pixels may be packed with image codecs such as JPEG, to which
    // deflate's limit does not apply. Only an NRRD's encoding is looked up; NIfTI and MetaImage
    // get the wider limit, and a MetaImage's data has been measured exactly just above.
    if (KindOf(*io) != "DICOM file") {
        const bool compressed = KindOf(*io) != "NRRD file" || NrrdIsCompressed(file);
        RequireClaimWithinFiles(*io, files, source, compressed ? LargestDeflateRatio : 1);
    }
    return io;
}

Scan ScanReader::ReadImageFile(const std::filesystem::path& file) {
    const std::string source = file.string();
    std::vector<std::filesystem::path> files;
    const itk::ImageIOBase::Pointer io = OpenImageFile(file, files);
    Scan scan;
    scan.voxels = InOwnType(io->GetComponentType(), [&](auto value) {
        using Image = ScanVoxels::ImageOf<decltype(value)>;
        using FileReader = itk::ImageFileReader<Image>;
        const typename FileReader::Pointer reader = FileReader::New();
        reader->SetImageIO(io);
        reader->SetFileName(source);
        if (KindOf(*io) == "NIfTI file") {
            // Brings in size, spacing and placement without the voxels, which is all the new image
            // needs before Allocate.
            ReadStep(source, [&] { reader->UpdateOutputInformation(); });
            const typename Image::Pointer image = Image::New();
            image->CopyInformation(reader->GetOutput());
            image->SetRegions(reader->GetOutput()->GetLargestPossibleRegion());
            image->Allocate();
            // A false result falls through to ITK's reader below. The image belongs to this block,
            // so its memory is released before the second attempt allocates its own.
            const bool read = NiftiVoxelReader::ReadAsStored(
                file, image->GetBufferPointer(),
                image->GetLargestPossibleRegion().GetNumberOfPixels(),
                [this](double fraction) { m_progress.Report("Reading", fraction); });
            m_progress.Finish();
            if (read) {
                return ScanVoxels(image);
            }
        }
        return RunReader(*reader, m_progress, "Reading", source);
    });
    // The cast gives null for the other formats, which therefore are never CT and carry no display
    // window.
    auto* dicom = dynamic_cast<itk::GDCMImageIO*>(io.GetPointer());
    scan.isCt = dicom != nullptr && IsCtModality(*dicom);
    if (dicom != nullptr) {
        scan.dicomWindow = DicomWindow(*dicom);
    }
    scan.kind = KindOf(*io);
    scan.files = files;
    return scan;
}

Scan ScanReader::ReadRaw(const std::filesystem::path& file,
                         const ImportOptions::RawDescription& raw) {
    const std::string source = file.string();
    const std::size_t voxelBytes = ImportOptions::BytesPerVoxel(raw.type);
    const std::size_t voxelCount = raw.size[0] * raw.size[1] * raw.size[2];
    const std::uint64_t neededBytes = static_cast<std::uint64_t>(voxelCount) * voxelBytes;
    // The two halves of the size messages, with the bytes found put between them: a 1000-byte file
    // described as 10 x 10 x 10 voxels of 16 bits is said to hold 1000 bytes where 2000 are
    // needed.
    const std::string mismatch = "raw size does not match: " + source + " holds ";
    const std::string claim = ", " + std::to_string(raw.size[0]) + "x" +
                              std::to_string(raw.size[1]) + "x" + std::to_string(raw.size[2]) +
                              " " + ImportOptions::Name(raw.type) + " voxels need " +
                              std::to_string(neededBytes);
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
    GzipFile compressed(file);
    // A file of exactly the voxels' bytes is read as it is, even when its first voxels happen to
    // look like gzip's magic bytes.
    const bool isCompressed = !error && fileBytes != neededBytes && compressed.IsCompressed();
    // An uncompressed file must match to the byte; a longer one is refused as well, since the
    // extra bytes mean the size, the type or a header is not as described.
    if (!isCompressed && (error || fileBytes != neededBytes)) {
        throw ImportError(mismatch + std::to_string(fileBytes) + " bytes" + claim);
    }
    // Refused before the image is allocated: 52,428,800 needed bytes cannot come from a
    // 40,000-byte file, as even the best deflate ratio takes 50,803.
    if (isCompressed && neededBytes / LargestDeflateRatio > fileBytes) {
        throw ImportError(mismatch + std::to_string(fileBytes) + " bytes gzip-compressed" + claim +
                          ", more than that can hold");
    }
    std::ifstream plain;
    if (!isCompressed) {
        plain.open(file, std::ios::binary);
    }
    // Gives DecodeRawVoxels one way to read both kinds of file. gcount reports what the last read
    // really delivered, which is less than count when the file ends early. The lambda refers to
    // local streams, so it must not outlive this method.
    const ByteReader read = [&](unsigned char* destination, std::size_t count) -> std::uint64_t {
        if (isCompressed) {
            return compressed.Read(destination, count);
        }
        plain.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
        return static_cast<std::uint64_t>(plain.gcount());
    };

    VolumeGeometry geometry;
    // A raw file says nothing of its orientation, so the axes are the viewer's own; size and
    // spacing come from the user's description.
    geometry.axes = ViewerGrid::Axes();
    for (unsigned int axis = 0; axis < 3; ++axis) {
        geometry.size[axis] = raw.size[axis];
        geometry.spacing[axis] = raw.spacing[axis];
    }
    // The size check on the uncompressed bytes: all that the stream holds is counted.
    std::uint64_t present = 0;
    Scan scan;
    // present is set inside the lambda through its reference and judged below, after the image has
    // been filled.
    scan.voxels = InOwnType(ComponentOf(raw.type), [&](auto value) {
        using Image = ScanVoxels::ImageOf<decltype(value)>;
        const typename Image::Pointer image = Image::New();
        ViewerGridResampler::SetGeometry(*image, geometry);
        image->Allocate();
        present = DecodeRawVoxels(read, raw.type, image->GetBufferPointer(), voxelCount);
        return ScanVoxels(image);
    });
    if (isCompressed) {
        // The rest is counted only when the voxels are complete. A stream of 2100 bytes for 2000
        // needed ends with present at 2100 and fails the size check, where stopping at 2000 would
        // let it pass.
        present += present == neededBytes ? compressed.SkipRest() : 0;
        // Tested before the size, because a broken stream also yields too few bytes and its own
        // message names the cause.
        if (!compressed.Problem().empty()) {
            throw ImportError("cannot read " + source + ": " + compressed.Problem());
        }
    }
    // An uncompressed file had the right size when it was checked above, so too few bytes now mean
    // that reading failed, and the system's reason is given in place of a size mismatch.
    if (present != neededBytes) {
        throw ImportError(isCompressed
                              ? mismatch + std::to_string(present) + " bytes uncompressed" + claim
                              : "cannot read " + source + ": " + std::strerror(errno));
    }
    scan.kind = std::string(isCompressed ? "gzip-compressed " : "") + "raw " +
                ImportOptions::Name(raw.type) + " file";
    scan.files = {file};
    return scan;
}

} // namespace Corvane
