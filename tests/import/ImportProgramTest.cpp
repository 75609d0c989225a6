// The built corvane-import run as a program: what it prints, its exit status, and that bad input
// never touches an existing volume file.

#include "CdExportWriter.h"
#include "GzipWriter.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/ChildProcess.h"
#include "support/FolderSnapshot.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {
namespace {

using Vector = VolumeGeometry::Vector;

const char* const DefaultOutput = "data/VisMale.raw";

struct ProgramRun {
    int exitCode;
    std::string output;
    std::string error;
};

ProgramRun RunImport(const TemporaryWorkingDirectory& directory,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {CORVANE_IMPORT_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.workingDirectory = directory.Path();
    options.outputFile = directory.Path() / "logs" / "stdout.txt";
    options.errorFile = directory.Path() / "logs" / "stderr.txt";
    std::filesystem::create_directories(directory.Path() / "logs");
    const int exitCode = ChildProcess::Run(command, options, std::chrono::seconds(120));
    return {exitCode, ReadFile(options.outputFile), ReadFile(options.errorFile)};
}

std::string Bytes(std::size_t count, unsigned char seed) {
    std::string bytes(count, '\0');
    for (std::size_t index = 0; index < count; ++index) {
        bytes[index] = static_cast<char>(seed + index * 7);
    }
    return bytes;
}

// A MetaImage header with the data in the same file.
std::string MetaImage(const std::string& fields, std::size_t dataBytes) {
    return "ObjectType = Image\n" + fields + "ElementDataFile = LOCAL\n" + Bytes(dataBytes, 3);
}

// Overwrites bytes in a file in place, as a damaged or forged scan would have them.
void PatchBytes(const std::filesystem::path& file, std::size_t offset, const void* bytes,
                std::size_t count) {
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    stream.seekp(static_cast<std::streamoff>(offset));
    stream.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    if (!stream) {
        throw std::runtime_error("cannot patch " + file.string());
    }
}

template <typename Value>
void PatchValue(const std::filesystem::path& file, std::size_t offset, Value value) {
    PatchBytes(file, offset, &value, sizeof value);
}

// NIfTI-1 header fields, as offsets into the file.
const std::size_t NiftiDim = 40;
const std::size_t NiftiPixdim = 76;
// srow_x, srow_y and srow_z, four floats each.
const std::size_t NiftiSrow = 280;

// A MetaImage whose voxels are deflated in the same file, as ITK writes it with compression on.
void WriteCompressedMetaImage(const std::filesystem::path& file) {
    const SyntheticScan ramp(SyntheticScan::Centred({16, 16, 16}, {1, 1, 1},
                                                    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}),
                             [](const VolumeGeometry::Vector& point) {
                                 return static_cast<float>(point[0] * 7 + point[1] * 3 + point[2]);
                             });
    SyntheticScanWriter::WriteCompressedMetaImage(ramp, file);
}

void CutFile(const std::filesystem::path& file, std::uintmax_t bytesRemoved) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - bytesRemoved);
}

// Replaces the value of a DICOM element in place (little endian, implicit or explicit VR); the
// new value keeps the old length, padded with spaces.
void PatchDicomElement(const std::filesystem::path& file, std::uint16_t group,
                       std::uint16_t element, std::string value) {
    const std::string bytes = ReadFile(file);
    const char tag[4] = {static_cast<char>(group & 0xff), static_cast<char>(group >> 8),
                         static_cast<char>(element & 0xff), static_cast<char>(element >> 8)};
    // Past the 128-byte preamble and the file meta group, where the data set starts.
    const std::string::size_type at = bytes.find(std::string(tag, 4), 132);
    if (at == std::string::npos) {
        throw std::runtime_error("no such element in " + file.string());
    }
    const bool explicitVr = std::isupper(static_cast<unsigned char>(bytes[at + 4])) &&
                            std::isupper(static_cast<unsigned char>(bytes[at + 5]));
    const std::size_t lengthAt = at + (explicitVr ? 6 : 4);
    std::uint32_t length = 0;
    std::memcpy(&length, &bytes[lengthAt], explicitVr ? 2 : 4);
    if (value.size() > length) {
        throw std::runtime_error("the new value is longer than the old in " + file.string());
    }
    value.resize(length, ' ');
    PatchBytes(file, lengthAt + (explicitVr ? 2 : 4), value.data(), value.size());
}

void PatchDicomShort(const std::filesystem::path& file, std::uint16_t group, std::uint16_t element,
                     std::uint16_t value) {
    PatchDicomElement(file, group, element, std::string(reinterpret_cast<const char*>(&value), 2));
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

SyntheticScan SmallBody() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {12, 14, 10}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [](const Vector& point) {
        return std::abs(point[0]) < 40 && std::abs(point[1]) < 50 ? 0.0f : -1000.0f;
    });
}

// Its slices' row and column directions point the other way: their text is long enough to patch.
SyntheticScan FlippedBody() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {12, 14, 10}, {10, 10, 10}, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [](const Vector& point) {
        return std::abs(point[0]) < 40 && std::abs(point[1]) < 50 ? 0.0f : -1000.0f;
    });
}

SyntheticScan NanBody() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {4, 4, 4}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry,
                         [](const Vector&) { return std::numeric_limits<float>::quiet_NaN(); });
}

struct BadInput {
    const char* name;
    // Writes the input into the directory and returns the arguments.
    std::function<std::vector<std::string>(const TemporaryWorkingDirectory&)> prepare;
    const char* message;
};

const BadInput BadInputs[] = {
    {"MissingPath",
     [](const auto&) {
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "no such file or folder: scan.nii"},
    {"UnsupportedFile",
     [](const auto& directory) {
         directory.WriteFile("notes.txt", "not a scan\n");
         return std::vector<std::string>{"notes.txt", "--force"};
     },
     "unsupported file notes.txt: not DICOM, NIfTI, NRRD or MetaImage"},
    {"TruncatedMetaImage",
     [](const auto& directory) {
         directory.WriteFile("short.mha", MetaImage("NDims = 3\nDimSize = 8 8 8\n"
                                                    "ElementType = MET_FLOAT\n",
                                                    100));
         return std::vector<std::string>{"short.mha", "--force"};
     },
     "cannot read short.mha: short.mha holds 100 bytes of voxels, the header promises 2048"},
    {"TruncatedMetaImageData",
     [](const auto& directory) {
         directory.WriteFile("short.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\n"
                                          "ElementType = MET_SHORT\nElementDataFile = short.raw\n");
         directory.WriteFile("short.raw", Bytes(1000, 5));
         return std::vector<std::string>{"short.mhd", "--force"};
     },
     "cannot read short.mhd: short.raw holds 1000 bytes of voxels, the header promises 1024"},
    {"TruncatedNrrd",
     [](const auto& directory) {
         directory.WriteFile("short.nhdr", "NRRD0004\ntype: float\ndimension: 3\nsizes: 8 8 8\n"
                                           "encoding: raw\nendian: little\ndata file: short.raw\n");
         directory.WriteFile("short.raw", Bytes(1000, 5));
         return std::vector<std::string>{"short.nhdr", "--force"};
     },
     "cannot read short.nhdr: "},
    {"FolderWithoutSeries",
     [](const auto& directory) {
         directory.WriteFile("scans/readme.txt", "nothing here\n");
         return std::vector<std::string>{"scans", "--force"};
     },
     "no DICOM series in scans"},
    {"UnknownSeries",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         return std::vector<std::string>{"series", "--series", "1.2.3.4", "--force"};
     },
     "no series 1.2.3.4 in series; it holds 1.2.826.0.1.3680043.9.7133.1 (10 slices)"},
    {"ColourImage",
     [](const auto& directory) {
         directory.WriteFile("colour.mha",
                             MetaImage("NDims = 3\nDimSize = 4 4 4\nElementNumberOfChannels = 3\n"
                                       "ElementType = MET_UCHAR\n",
                                       192));
         return std::vector<std::string>{"colour.mha", "--force"};
     },
     "colour.mha is a colour image (3-component"},
    {"FourDimensionalImage",
     [](const auto& directory) {
         directory.WriteFile("series.mha", MetaImage("NDims = 4\nDimSize = 4 4 4 3\n"
                                                     "ElementType = MET_SHORT\n",
                                                     384));
         return std::vector<std::string>{"series.mha", "--force"};
     },
     "series.mha is a 4D image (4 x 4 x 4 x 3 voxels)"},
    {"ZeroSpacing",
     [](const auto& directory) {
         directory.WriteFile("flat.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\n"
                                                   "ElementSpacing = 1 0 1\n"
                                                   "ElementType = MET_UCHAR\n",
                                                   64));
         return std::vector<std::string>{"flat.mha", "--force"};
     },
     "zero or negative spacing (1 x 0 x 1 mm) in flat.mha"},
    {"NegativeSpacing",
     [](const auto& directory) {
         directory.WriteFile("inverted.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\n"
                                                       "ElementSpacing = 1 1 -2.5\n"
                                                       "ElementType = MET_UCHAR\n",
                                                       64));
         return std::vector<std::string>{"inverted.mha", "--force"};
     },
     "zero or negative spacing (1 x 1 x -2.5 mm) in inverted.mha"},
    {"RawZeroSpacing",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw",     "10x10x10", "--type",
                                         "uint8",    "--spacing", "1,0,1",    "--force"};
     },
     "zero or negative spacing 1,0,1"},
    {"RawSizeMismatch",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw", "10x10x10",
                                         "--type",   "int16", "--force"};
     },
     "raw size does not match: scan.raw holds 1000 bytes, 10x10x10 int16 voxels need 2000"},
    {"GzipRawOfTheWrongSize",
     [](const auto&) {
         GzipWriter::Write("scan.raw.gz", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw.gz", "--raw", "10x10x10",
                                         "--type",      "int16", "--force"};
     },
     "raw size does not match: scan.raw.gz holds 1000 bytes uncompressed, 10x10x10 int16 voxels "
     "need 2000"},
    {"GzipRawLongerThanItsVoxels",
     [](const auto&) {
         GzipWriter::Write("scan.raw.gz", Bytes(1001, 1));
         return std::vector<std::string>{"scan.raw.gz", "--raw", "10x10x10",
                                         "--type",      "uint8", "--force"};
     },
     "raw size does not match: scan.raw.gz holds 1001 bytes uncompressed, 10x10x10 uint8 voxels "
     "need 1000"},
    {"CutGzipRaw",
     [](const auto&) {
         GzipWriter::Write("scan.raw.gz", Bytes(100000, 1));
         CutFile("scan.raw.gz", 200);
         return std::vector<std::string>{"scan.raw.gz", "--raw", "100x100x10",
                                         "--type",      "uint8", "--force"};
     },
     "cannot read scan.raw.gz: unexpected end of file"},
    {"GzipRawClaimingMoreThanDeflateHolds",
     [](const auto&) {
         GzipWriter::Write("scan.raw.gz", std::string(1000, '\0'));
         return std::vector<std::string>{"scan.raw.gz", "--raw", "1000x1000x1000",
                                         "--type",      "uint8", "--force"};
     },
     "raw size does not match: scan.raw.gz holds "},
    {"RawWithoutType",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw", "10x10x10", "--force"};
     },
     "--raw needs --type"},
    {"UnknownWindow",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         return std::vector<std::string>{"scan.nii", "--window", "bones", "--force"};
     },
     "--window wants bone, soft, brain or LOW,HIGH"},
    {"TruncatedNifti",
     [](const auto&) {
         // 12 x 14 x 10 floats after the 352-byte header.
         CutFile(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"), 3072);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: scan.nii holds 3648 bytes of voxels, the header promises 6720"},
    {"TruncatedGzipNifti",
     [](const auto&) {
         const std::filesystem::path file =
             SyntheticScanWriter::Write(SmallBody(), ScanFormat::NiftiGz, "scan");
         // Past the gzip trailer, into the last deflate block.
         CutFile(file, 40);
         return std::vector<std::string>{"scan.nii.gz", "--force"};
     },
     "cannot read scan.nii.gz: scan.nii.gz holds "},
    {"HeaderOnlyNifti",
     [](const auto&) {
         const std::filesystem::path file =
             SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         PatchValue<std::int16_t>(file, NiftiDim, 0);
         std::filesystem::resize_file(file, 352);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its header gives 0 dimensions (dim[0]), so it holds no image"},
    {"NegativeDimensionsNifti",
     [](const auto&) {
         PatchValue<std::int16_t>(
             SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"), NiftiDim, -3);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its header gives -3 dimensions (dim[0]), so it holds no image"},
    {"EmptyAxisNifti",
     [](const auto&) {
         PatchValue<std::int16_t>(
             SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"), NiftiDim + 4, 0);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its header gives axis 2 a size of 0, so it holds no image"},
    {"ZeroSpacingNifti",
     [](const auto&) {
         PatchValue<float>(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"),
                           NiftiPixdim + 8, 0.0f);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "zero or negative spacing (10 x 0 x 10 mm) in scan.nii"},
    {"NanSpacingNifti",
     [](const auto&) {
         PatchValue<float>(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"),
                           NiftiPixdim + 12, std::numeric_limits<float>::quiet_NaN());
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "spacing that is not a finite number (10 x 10 x nan mm) in scan.nii"},
    {"HugeSpacingNifti",
     [](const auto&) {
         PatchValue<float>(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"),
                           NiftiPixdim + 4, 1e30f);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "spacing outside 1e-06 to 1e+06 mm (1e+30 x 10 x 10 mm) in scan.nii"},
    {"NanSpacingMetaImage",
     [](const auto& directory) {
         directory.WriteFile("nan.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\n"
                                                  "ElementSpacing = 1 nan 1\n"
                                                  "ElementType = MET_UCHAR\n",
                                                  64));
         return std::vector<std::string>{"nan.mha", "--force"};
     },
     "spacing that is not a finite number (1 x nan x 1 mm) in nan.mha"},
    {"HugeSpacingMetaImage",
     [](const auto& directory) {
         directory.WriteFile("huge.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\n"
                                                   "ElementSpacing = 1e300 1 1e-300\n"
                                                   "ElementType = MET_UCHAR\n",
                                                   64));
         return std::vector<std::string>{"huge.mha", "--force"};
     },
     "spacing outside 1e-06 to 1e+06 mm (1e+300 x 1 x 1e-300 mm) in huge.mha"},
    {"TinyRawSpacing",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw",     "10x10x10",   "--type",
                                         "uint8",    "--spacing", "1,1e-300,1", "--force"};
     },
     "spacing outside 1e-06 to 1e+06 mm 1,1e-300,1 given to --spacing"},
    {"OverflowingRawSize",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw", "18446744073709551615x2x2",
                                         "--type",   "uint8", "--force"};
     },
     "--raw 18446744073709551615x2x2 is more voxels than any file holds"},
    {"OverflowingRawBytes",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", Bytes(1000, 1));
         return std::vector<std::string>{"scan.raw", "--raw", "4294967296x1073741824x2",
                                         "--type",   "int16", "--force"};
     },
     "--raw 4294967296x1073741824x2 int16 voxels are more bytes than any file holds"},
    {"CompressedMetaImageClaimingTooMuch",
     [](const auto& directory) {
         directory.WriteFile("huge.mha", MetaImage("NDims = 3\nDimSize = 100000 100000 100000\n"
                                                   "CompressedData = True\n"
                                                   "ElementType = MET_FLOAT\n",
                                                   64));
         return std::vector<std::string>{"huge.mha", "--force"};
     },
     "cannot read huge.mha: its header claims 4000000000000000 bytes of voxels, more than its "},
    {"RawNrrdClaimingMoreThanItsFile",
     [](const auto& directory) {
         directory.WriteFile("big.nrrd", "NRRD0004\ntype: uchar\ndimension: 3\n"
                                         "sizes: 1000 1000 1000\nencoding: raw\n\n" +
                                             Bytes(1 << 20, 3));
         return std::vector<std::string>{"big.nrrd", "--force"};
     },
     "cannot read big.nrrd: its header claims 1000000000 bytes of voxels, more than its "},
    {"MetaImageOffsetThatIsNotANumber",
     [](const auto& directory) {
         directory.WriteFile("off.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\nOffset = nan 0 0\n"
                                                  "ElementType = MET_UCHAR\n",
                                                  64));
         return std::vector<std::string>{"off.mha", "--force"};
     },
     "cannot read off.mha: its Offset nan 0 0 is not a position within 1e+06 mm"},
    {"MetaImageOfAnUnknownType",
     [](const auto& directory) {
         directory.WriteFile("type.mha", MetaImage("NDims = 3\nDimSize = 4 4 4\n"
                                                   "ElementType = MET_WHAT\n",
                                                   64));
         return std::vector<std::string>{"type.mha", "--force"};
     },
     "cannot read type.mha: Unknown component type"},
    {"NrrdWithAnAxisOfNoSize",
     [](const auto& directory) {
         directory.WriteFile("flat.nrrd", "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 4 4 x\n"
                                          "encoding: raw\n\n" +
                                              Bytes(32, 3));
         return std::vector<std::string>{"flat.nrrd", "--force"};
     },
     "cannot read flat.nrrd: axis 2 size is zero!"},
    {"AllNanMetaImage",
     [](const auto&) {
         SyntheticScanWriter::Write(NanBody(), ScanFormat::Mha, "scan");
         return std::vector<std::string>{"scan.mha", "--force"};
     },
     "cannot read scan.mha: it holds no finite value"},
    // The NIfTI library reads NaN as zero: the file's own floats are looked at.
    {"AllNanNifti",
     [](const auto&) {
         SyntheticScanWriter::Write(NanBody(), ScanFormat::NiftiGz, "scan");
         return std::vector<std::string>{"scan.nii.gz", "--force"};
     },
     "cannot read scan.nii.gz: it holds no finite value"},
    {"ShortDicomPixelData",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         // 12 x 14 pixels of 16 bits each.
         CutFile("series/1.2.826.0.1.3680043.9.7133.1.10.dcm", 100);
         return std::vector<std::string>{"series", "--force"};
     },
     "cannot read series/1.2.826.0.1.3680043.9.7133.1.10.dcm: it holds 236 bytes of pixel data, "
     "its header claims 14 rows x 12 columns = 336 bytes"},
    {"DicomSizeBeyondTheFile",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         for (const auto& slice : std::filesystem::directory_iterator("series")) {
             PatchDicomShort(slice.path(), 0x0028, 0x0010, 8000);
             PatchDicomShort(slice.path(), 0x0028, 0x0011, 8000);
         }
         return std::vector<std::string>{"series", "--force"};
     },
     "bytes of pixel data, its header claims 8000 rows x 8000 columns = 128000000 bytes"},
    {"SingleDicomFileBeyondItsBytes",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomShort("series/1.2.826.0.1.3680043.9.7133.1.4.dcm", 0x0028, 0x0011, 8000);
         return std::vector<std::string>{"series/1.2.826.0.1.3680043.9.7133.1.4.dcm", "--force"};
     },
     "its header claims 14 rows x 8000 columns = 224000 bytes"},
    {"DicomSlicesOfMixedSizes",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomShort("series/1.2.826.0.1.3680043.9.7133.1.10.dcm", 0x0028, 0x0010, 13);
         return std::vector<std::string>{"series", "--force"};
     },
     "the slices differ in size: "},
    {"ZeroDicomPixelSpacing",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.1.dcm", 0x0028, 0x0030, "0\\0");
         return std::vector<std::string>{"series", "--force"};
     },
     "zero or negative spacing (Pixel Spacing 0\\0 mm) in "
     "series/1.2.826.0.1.3680043.9.7133.1.1.dcm"},
    {"MetaImageListNamingMissingFiles",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "slice1.raw\nslice2.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         return std::vector<std::string>{"list.mhd", "--force"};
     },
     "no such file: slice2.raw"},
    {"MetaImageListNamingADevice",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "/dev/zero\n/dev/zero\n");
         return std::vector<std::string>{"list.mhd", "--force"};
     },
     "/dev/zero is a device, not a regular file; only regular files are read"},
    {"MetaImageListNamingAFifo",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "slice1.raw\nwaiting.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         mkfifo("waiting.raw", 0644);
         return std::vector<std::string>{"list.mhd", "--force"};
     },
     "waiting.raw is a fifo, not a regular file; only regular files are read"},
    {"MetaImageListOfShortSlices",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "slice1.raw\nslice2.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         directory.WriteFile("slice2.raw", Bytes(10, 1));
         return std::vector<std::string>{"list.mhd", "--force"};
     },
     "cannot read list.mhd: slice2.raw holds 10 bytes of voxels, the header promises 16"},
    {"MetaImagePatternNamingAFifo",
     [](const auto& directory) {
         directory.WriteFile("pattern.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                            "ElementType = MET_UCHAR\n"
                                            "ElementDataFile = s%d.raw 1 2 1\n");
         directory.WriteFile("s1.raw", Bytes(16, 1));
         mkfifo("s2.raw", 0644);
         return std::vector<std::string>{"pattern.mhd", "--force"};
     },
     "s2.raw is a fifo, not a regular file; only regular files are read"},
    {"MetaImagePatternWithMissingFiles",
     [](const auto& directory) {
         directory.WriteFile("pattern.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                            "ElementType = MET_UCHAR\n"
                                            "ElementDataFile = s%03d.raw 1 2 1\n");
         directory.WriteFile("s001.raw", Bytes(16, 1));
         return std::vector<std::string>{"pattern.mhd", "--force"};
     },
     "no such file: s002.raw"},
    {"MetaImagePatternThatIsNotANumber",
     [](const auto& directory) {
         directory.WriteFile("pattern.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                            "ElementType = MET_UCHAR\n"
                                            "ElementDataFile = s%s%n.raw 1 2 1\n");
         return std::vector<std::string>{"pattern.mhd", "--force"};
     },
     "cannot read pattern.mhd: its data file pattern s%s%n.raw is not a name with one number "
     "(%d)"},
    {"NrrdListNamingAFifo",
     [](const auto& directory) {
         directory.WriteFile("list.nhdr", "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 4 4 2\n"
                                          "encoding: raw\ndata file: LIST\nslice1.raw\n"
                                          "waiting.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         mkfifo("waiting.raw", 0644);
         return std::vector<std::string>{"list.nhdr", "--force"};
     },
     "waiting.raw is a fifo, not a regular file; only regular files are read"},
    {"NrrdPatternWithMissingFiles",
     [](const auto& directory) {
         directory.WriteFile("pattern.nhdr", "NRRD0004\ntype: uchar\ndimension: 3\n"
                                             "sizes: 4 4 2\nencoding: raw\n"
                                             "data file: s%d.raw 1 2 1\n");
         directory.WriteFile("s1.raw", Bytes(16, 1));
         return std::vector<std::string>{"pattern.nhdr", "--force"};
     },
     "no such file: s2.raw"},
    {"CutCompressedMetaImage",
     [](const auto&) {
         const std::filesystem::path file = "scan.mha";
         WriteCompressedMetaImage(file);
         CutFile(file, 30);
         return std::vector<std::string>{"scan.mha", "--force"};
     },
     "cannot read scan.mha: "},
    {"CorruptCompressedMetaImage",
     [](const auto&) {
         const std::filesystem::path file = "scan.mha";
         WriteCompressedMetaImage(file);
         PatchBytes(file, std::filesystem::file_size(file) - 60, Bytes(40, 9).data(), 40);
         return std::vector<std::string>{"scan.mha", "--force"};
     },
     "cannot read scan.mha: "},
    {"DicomHeaderCutShort",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         std::filesystem::copy_file("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", "series/cut.dcm");
         std::filesystem::resize_file("series/cut.dcm", 400);
         return std::vector<std::string>{"series", "--force"};
     },
     "cannot read series/cut.dcm: it ends inside its DICOM header"},
    {"DicomSeriesWithAGap",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.10.dcm", 0x0020, 0x0032,
                           "-55\\-65\\95");
         return std::vector<std::string>{"series", "--force"};
     },
     "the series has a gap: 60 mm between series/1.2.826.0.1.3680043.9.7133.1.9.dcm and "
     "series/1.2.826.0.1.3680043.9.7133.1.10.dcm, 10 mm between the other slices"},
    {"DicomSlicesAtOnePosition",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.10.dcm", 0x0020, 0x0032,
                           "-55\\-65\\35");
         return std::vector<std::string>{"series", "--force"};
     },
     "two slices of the series lie at one position: "},
    {"DicomDuplicateBesideTheGapItLeaves",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", 0x0020, 0x0032,
                           "-55\\-65\\35");
         return std::vector<std::string>{"series", "--force"};
     },
     "two slices of the series lie at one position: "},
    {"DicomBitsAllocatedOne",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomShort("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", 0x0028, 0x0100, 1);
         return std::vector<std::string>{"series", "--force"};
     },
     "cannot read series/1.2.826.0.1.3680043.9.7133.1.5.dcm: Bits Allocated 1 is not 8, 16 or "
     "32 bits per pixel"},
    {"DicomFileBitsAllocatedOne",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         std::filesystem::create_directories("single");
         std::filesystem::copy_file("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", "single/one.dcm");
         PatchDicomShort("single/one.dcm", 0x0028, 0x0100, 1);
         return std::vector<std::string>{"single/one.dcm", "--force"};
     },
     "cannot read single/one.dcm: Bits Allocated 1 is not 8, 16 or 32 bits per pixel"},
    {"DicomOrientationNan",
     [](const auto&) {
         SyntheticScanWriter::Write(FlippedBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", 0x0020, 0x0037,
                           "nan\\0\\0\\0\\1\\0");
         return std::vector<std::string>{"series", "--force"};
     },
     "cannot read series/1.2.826.0.1.3680043.9.7133.1.5.dcm: its Image Orientation (Patient) "
     "nan\\0\\0\\0\\1\\0 is not two directions"},
    {"DicomFileOrientationNan",
     [](const auto&) {
         SyntheticScanWriter::Write(FlippedBody(), ScanFormat::DicomSeries, "series");
         std::filesystem::create_directories("single");
         std::filesystem::copy_file("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", "single/one.dcm");
         PatchDicomElement("single/one.dcm", 0x0020, 0x0037, "nan\\0\\0\\0\\1\\0");
         return std::vector<std::string>{"single/one.dcm", "--force"};
     },
     "cannot read single/one.dcm: its Image Orientation (Patient) nan\\0\\0\\0\\1\\0 is not "
     "two directions"},
    {"DicomMixedOrientations",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.5.dcm", 0x0020, 0x0037,
                           "0\\1\\0\\1\\0\\0");
         return std::vector<std::string>{"series", "--force"};
     },
     "the series mixes orientations: series/1.2.826.0.1.3680043.9.7133.1.1.dcm has "
     "1\\0\\0\\0\\1\\0, series/1.2.826.0.1.3680043.9.7133.1.5.dcm 0\\1\\0\\1\\0\\0"},
    {"DicomDirClimbingOut",
     [](const auto&) {
         CdExportWriter::Write("cd", {{SmallBody(), {}}}, true);
         PatchDicomElement("cd/DICOMDIR", 0x0004, 0x1500, "..\\outside.dcm");
         return std::vector<std::string>{"cd", "--force"};
     },
     "cannot read cd/DICOMDIR: it refers to ..\\outside.dcm, outside its folder"},
    {"DicomDirNamingAnAbsolutePath",
     [](const auto&) {
         CdExportWriter::Write("cd", {{SmallBody(), {}}}, true);
         PatchDicomElement("cd/DICOMDIR", 0x0004, 0x1500, "/etc/hostname");
         return std::vector<std::string>{"cd/DICOMDIR", "--force"};
     },
     "cannot read cd/DICOMDIR: it refers to /etc/hostname, outside its folder"},
    {"NrrdOriginFarAway",
     [](const auto& directory) {
         directory.WriteFile("far.nhdr", "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 4 4 2\n"
                                         "space: left-posterior-superior\n"
                                         "space directions: (1,0,0) (0,1,0) (0,0,1)\n"
                                         "space origin: (1e308,0,0)\nencoding: raw\n"
                                         "data file: far.raw\n");
         directory.WriteFile("far.raw", Bytes(32, 1));
         return std::vector<std::string>{"far.nhdr", "--force"};
     },
     "cannot read far.nhdr: its origin 1e+308 mm lies beyond 1e+06 mm"},
    {"DicomPositionFarAway",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         PatchDicomElement("series/1.2.826.0.1.3680043.9.7133.1.1.dcm", 0x0020, 0x0032,
                           "0\\0\\1e308");
         return std::vector<std::string>{"series", "--force"};
     },
     "cannot read series/1.2.826.0.1.3680043.9.7133.1.1.dcm: its Image Position (Patient) "
     "0\\0\\1e308 lies beyond 1e+06 mm"},
    {"NanInNiftiSform",
     [](const auto&) {
         PatchValue<float>(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"),
                           NiftiSrow, std::numeric_limits<float>::quiet_NaN());
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its sform holds nan"},
    {"InfinityInNiftiSform",
     [](const auto&) {
         PatchValue<float>(SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan"),
                           NiftiSrow + 20, std::numeric_limits<float>::infinity());
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its sform holds inf"},
    {"HugeNiftiSformOffsets",
     [](const auto&) {
         const std::filesystem::path file =
             SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         PatchValue<float>(file, NiftiSrow + 12, 3e38f);
         PatchValue<float>(file, NiftiSrow + 28, -3e38f);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "cannot read scan.nii: its sform places the image 3e+38 mm away, beyond 1e+06 mm"},
    {"FifoAsScan",
     [](const auto&) {
         mkfifo("scan.nii", 0644);
         return std::vector<std::string>{"scan.nii", "--force"};
     },
     "scan.nii is a fifo, not a regular file; only regular files are read"},
    {"FifoInDicomFolder",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         mkfifo("series/waiting.dcm", 0644);
         return std::vector<std::string>{"series", "--force"};
     },
     "series/waiting.dcm is a fifo, not a regular file; only regular files are read"},
    {"FifoAsMetaImageData",
     [](const auto& directory) {
         directory.WriteFile("scan.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\n"
                                         "ElementType = MET_SHORT\nElementDataFile = scan.raw\n");
         mkfifo("scan.raw", 0644);
         return std::vector<std::string>{"scan.mhd", "--force"};
     },
     "scan.raw is a fifo, not a regular file; only regular files are read"},
    {"UnwritableOutput",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         directory.WriteFile("notes.txt", "a file, not a folder\n");
         return std::vector<std::string>{"scan.nii", "--output", "notes.txt/volume.raw"};
     },
     "cannot write notes.txt/volume.raw: Not a directory"},
    {"ExistingOutputWithoutForce",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         return std::vector<std::string>{"scan.nii"};
     },
     "data/VisMale.raw exists already; use --force to replace it"},
};

class ImportBadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(ImportBadInputTest, SaysWhatIsWrongInOneLineAndLeavesTheVolumeAlone) {
    TemporaryWorkingDirectory directory;
    const std::string previous = Bytes(4096, 11);
    directory.WriteFile(DefaultOutput, previous);
    const std::vector<std::string> arguments = GetParam().prepare(directory);

    const ProgramRun run = RunImport(directory, arguments);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error.rfind("corvane-import: ", 0), 0u) << run.error;
    EXPECT_NE(run.error.find(GetParam().message), std::string::npos) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    EXPECT_TRUE(ReadFile(directory.Path() / DefaultOutput) == previous) << "the volume changed";
    EXPECT_EQ(FilesIn(directory.Path() / "data"), std::vector<std::string>{"VisMale.raw"})
        << "a temporary file was left";
}

std::string BadInputName(const testing::TestParamInfo<BadInput>& input) {
    return input.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryBadInput, ImportBadInputTest, testing::ValuesIn(BadInputs),
                         BadInputName);

// What sits at the output path. Apart from the output itself (and only when the import
// succeeds), nothing in the folder may change.
struct OutputCase {
    const char* name;
    std::function<std::vector<std::string>(const TemporaryWorkingDirectory&)> prepare;
    // Empty when the import succeeds.
    const char* message;
};

const OutputCase OutputCases[] = {
    {"PlantedTemporaryLink",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         directory.WriteFile("precious.txt", "not a volume");
         std::filesystem::create_directories("out");
         std::filesystem::create_symlink("../precious.txt", "out/volume.raw.partial");
         return std::vector<std::string>{"scan.nii", "--output", "out/volume.raw"};
     },
     ""},
    {"Fifo",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         mkfifo("volume.raw", 0644);
         return std::vector<std::string>{"scan.nii", "--output", "volume.raw", "--force"};
     },
     "cannot write volume.raw: it is a fifo, and only a regular file is replaced"},
    {"LinkToAFile",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         directory.WriteFile("precious.txt", "not a volume");
         std::filesystem::create_symlink("precious.txt", "volume.raw");
         return std::vector<std::string>{"scan.nii", "--output", "volume.raw", "--force"};
     },
     "cannot write volume.raw: it is a symbolic link, and only a regular file is replaced"},
    {"Folder",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         directory.WriteFile("volume.raw/inside.txt", "kept");
         return std::vector<std::string>{"scan.nii", "--output", "volume.raw", "--force"};
     },
     "cannot write volume.raw: it is a folder, and only a regular file is replaced"},
    {"AFolderName",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         return std::vector<std::string>{"scan.nii", "--output", "out/", "--force"};
     },
     "cannot write out/: it names a folder, not a file"},
    {"TheScanItself",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         return std::vector<std::string>{"scan.nii", "--output", "./scan.nii", "--force"};
     },
     "--output ./scan.nii is the scan itself; it is left alone"},
    {"TheScanThroughALink",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         std::filesystem::create_directories("elsewhere");
         std::filesystem::create_symlink("..", "elsewhere/up");
         return std::vector<std::string>{"scan.nii", "--output", "elsewhere/up/scan.nii",
                                         "--force"};
     },
     "--output elsewhere/up/scan.nii is the scan itself; it is left alone"},
    {"TheMetaImageDataFile",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Mhd, "scan");
         return std::vector<std::string>{"scan.mhd", "--output", "scan.raw", "--force"};
     },
     "--output scan.raw is scan.raw, which the scan reads; it is left alone"},
    {"ASliceAMetaImageListReads",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "slice1.raw\nslice2.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         directory.WriteFile("slice2.raw", Bytes(16, 2));
         return std::vector<std::string>{"list.mhd", "--output", "slice2.raw", "--force"};
     },
     "--output slice2.raw is slice2.raw, which the scan reads; it is left alone"},
    {"ASliceAMetaImagePatternReads",
     [](const auto& directory) {
         directory.WriteFile("pattern.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                            "ElementType = MET_UCHAR\n"
                                            "ElementDataFile = s%d.raw 1 2 1\n");
         directory.WriteFile("s1.raw", Bytes(16, 1));
         directory.WriteFile("s2.raw", Bytes(16, 2));
         return std::vector<std::string>{"pattern.mhd", "--output", "s1.raw", "--force"};
     },
     "--output s1.raw is s1.raw, which the scan reads; it is left alone"},
    {"ASliceAnNrrdListReads",
     [](const auto& directory) {
         directory.WriteFile("list.nhdr", "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 4 4 2\n"
                                          "encoding: raw\ndata file: LIST\nslice1.raw\n"
                                          "slice2.raw\n");
         directory.WriteFile("slice1.raw", Bytes(16, 1));
         directory.WriteFile("slice2.raw", Bytes(16, 2));
         return std::vector<std::string>{"list.nhdr", "--output", "slice1.raw", "--force"};
     },
     "--output slice1.raw is slice1.raw, which the scan reads; it is left alone"},
    {"AFileOfTheDicomSeries",
     [](const auto&) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::DicomSeries, "series");
         return std::vector<std::string>{"series", "--output",
                                         "series/1.2.826.0.1.3680043.9.7133.1.3.dcm", "--force"};
     },
     "which the scan reads; it is left alone"},
    {"AStoreHoldingMoreThanAnImage",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         for (const char* file :
              {"out.ome.zarr/.zgroup", "out.ome.zarr/.zattrs", "out.ome.zarr/0/.zarray",
               "out.ome.zarr/0/0/0/0", "out.ome.zarr/labels/.zgroup", "out.ome.zarr/notes.txt",
               "out.ome.zarr/0/0/0/mine.txt"}) {
             directory.WriteFile(file, "{}");
         }
         return std::vector<std::string>{"scan.nii", "--output", "out.ome.zarr", "--force"};
     },
     "--output out.ome.zarr holds 0/0/0/mine.txt, labels, notes.txt, which corvane-import does "
     "not write; it is left alone"},
    {"LinkToAStore",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
         directory.WriteFile("real.ome.zarr/.zattrs", "{}");
         std::filesystem::create_directory_symlink("real.ome.zarr", "out.ome.zarr");
         return std::vector<std::string>{"scan.nii", "--output", "out.ome.zarr", "--force"};
     },
     "--output out.ome.zarr is a symbolic link, and only a folder is replaced; it is left alone"},
};

class ImportOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(ImportOutputTest, ChangesNothingButTheOutput) {
    TemporaryWorkingDirectory directory;
    const std::vector<std::string> arguments = GetParam().prepare(directory);
    const std::string output = arguments[2];
    std::map<std::string, std::string> before = FolderSnapshot(directory.Path());
    const bool succeeds = std::string(GetParam().message).empty();

    const ProgramRun run = RunImport(directory, arguments);

    std::map<std::string, std::string> after = FolderSnapshot(directory.Path());
    for (auto* contents : {&before, &after}) {
        for (const char* log : {"logs", "logs/stdout.txt", "logs/stderr.txt"}) {
            contents->erase(log);
        }
    }
    if (succeeds) {
        EXPECT_EQ(run.exitCode, 0) << run.error;
        EXPECT_EQ(std::filesystem::file_size(output), 128u * 256u * 256u);
        before.erase(std::filesystem::path(output).lexically_normal().generic_string());
        after.erase(std::filesystem::path(output).lexically_normal().generic_string());
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.error.rfind("corvane-import: ", 0), 0u) << run.error;
        EXPECT_NE(run.error.find(GetParam().message), std::string::npos) << run.error;
        EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    }
    EXPECT_TRUE(before == after) << "something beside the output changed";
}

std::string OutputCaseName(const testing::TestParamInfo<OutputCase>& output) {
    return output.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, ImportOutputTest, testing::ValuesIn(OutputCases),
                         OutputCaseName);

TEST(ImportProgramTest, TwoImportsToOneOutputEachLeaveAWholeVolume) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
    std::filesystem::create_directories(directory.Path() / "logs");
    std::vector<std::unique_ptr<ChildProcess>> imports;
    for (const char* name : {"first", "second"}) {
        ChildProcess::Options options;
        options.workingDirectory = directory.Path();
        options.errorFile = directory.Path() / "logs" / (std::string(name) + ".txt");
        imports.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{CORVANE_IMPORT_PROGRAM, "scan.nii", "--output", "volume.raw",
                                     "--force"},
            options));
    }
    for (const auto& import : imports) {
        ASSERT_TRUE(import->WaitForExit(std::chrono::seconds(120)));
        EXPECT_EQ(import->ExitCode(), 0) << ReadFile(directory.Path() / "logs" / "first.txt")
                                         << ReadFile(directory.Path() / "logs" / "second.txt");
    }
    EXPECT_EQ(std::filesystem::file_size(directory.Path() / "volume.raw"), 128u * 256u * 256u);
    EXPECT_EQ(FilesIn(directory.Path()),
              (std::vector<std::string>{"logs", "scan.nii", "volume.raw"}));
}

// A store is written into a folder beside its name and moved into place when whole. A signal while
// that folder exists removes it, and the program ends as the signal ends any program.
class ImportInterrupted : public testing::TestWithParam<int> {};

TEST_P(ImportInterrupted, LeavesNoHalfWrittenStore) {
    TemporaryWorkingDirectory directory;
    // 64 MB of values that do not compress to nothing: a store of seconds, not milliseconds.
    directory.WriteFile("big.raw", Bytes(std::size_t(64) << 20, 5));
    std::filesystem::create_directories(directory.Path() / "logs");
    ChildProcess::Options options;
    options.workingDirectory = directory.Path();
    options.errorFile = directory.Path() / "logs" / "stderr.txt";
    const auto writing = [&] {
        for (const std::string& name : FilesIn(directory.Path())) {
            if (name.rfind("big.ome.zarr.writing-", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    // The store may be whole before the signal arrives; then the next attempt tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::filesystem::remove_all(directory.Path() / "big.ome.zarr");
        ChildProcess import({CORVANE_IMPORT_PROGRAM, "big.raw", "--raw", "512x512x128", "--type",
                             "uint16", "--output", "big.ome.zarr"},
                            options);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!writing() && !import.HasExited() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        kill(import.Id(), GetParam());
        ASSERT_TRUE(import.WaitForExit(std::chrono::seconds(60)));
        if (import.ExitCode() == 0) {
            continue;
        }
        EXPECT_EQ(import.TerminatingSignal(), GetParam()) << ReadFile(options.errorFile);
        EXPECT_EQ(FilesIn(directory.Path()), (std::vector<std::string>{"big.raw", "logs"}));
        return;
    }
    ADD_FAILURE() << "every import ended before the signal";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, ImportInterrupted,
                         testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(ImportProgramTest, WritesTheDefaultVolumeAndSummarisesItInOneLine) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");

    const ProgramRun run = RunImport(directory, {"scan.nii", "--ct"});

    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output.rfind("Wrote data/VisMale.raw from 12 x 14 x 10 NIfTI file, spacing 10 x "
                               "10 x 10 mm; window -1000 to 500 HU (--ct); air ",
                               0),
              0u)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(std::filesystem::file_size(directory.Path() / DefaultOutput), 128u * 256u * 256u);
}

// Only a NIfTI without any finite value is refused: NaN in the corners, ahead of the values, is
// not.
TEST(ImportProgramTest, ANiftiWhoseFirstValuesAreNanIsImported) {
    TemporaryWorkingDirectory directory;
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {4, 4, 4}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    const SyntheticScan core(geometry, [](const Vector& point) {
        const double radius =
            std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        return radius < 15.0 ? 100.0f : std::numeric_limits<float>::quiet_NaN();
    });
    SyntheticScanWriter::Write(core, ScanFormat::NiftiGz, "scan");

    const ProgramRun run = RunImport(directory, {"scan.nii.gz"});

    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");
}

TEST(ImportProgramTest, ReplacesAnExistingVolumeOnlyWithForce) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
    directory.WriteFile("out/volume.raw", "old");

    const ProgramRun refused = RunImport(directory, {"scan.nii", "--output", "out/volume.raw"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ReadFile(directory.Path() / "out/volume.raw"), "old");

    const ProgramRun forced =
        RunImport(directory, {"scan.nii", "--output", "out/volume.raw", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.error;
    EXPECT_EQ(std::filesystem::file_size(directory.Path() / "out/volume.raw"), 128u * 256u * 256u);
}

// A private volume stays private when it is replaced.
TEST(ImportProgramTest, ReplacingKeepsTheFilesPermissions) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");
    directory.WriteFile("volume.raw", "old");
    std::filesystem::permissions("volume.raw", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);

    const ProgramRun run = RunImport(directory, {"scan.nii", "--output", "volume.raw", "--force"});

    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(std::filesystem::status(directory.Path() / "volume.raw").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ImportProgramTest, HelpShowsTheOptions) {
    TemporaryWorkingDirectory directory;
    const ProgramRun run = RunImport(directory, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--output", "--force", "--ct", "--window", "--series", "--raw", "--type", "--spacing"}) {
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace Corvane::Testing
