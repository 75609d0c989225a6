// The built corvane-import run as a program: what it prints, its exit status, and that bad input
// never touches an existing volume file.

#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/ChildProcess.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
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

SyntheticScan SmallBody() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {12, 14, 10}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [](const Vector& point) {
        return std::abs(point[0]) < 40 && std::abs(point[1]) < 50 ? 0.0f : -1000.0f;
    });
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
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "data/VisMale.raw.partial"));
}

std::string BadInputName(const testing::TestParamInfo<BadInput>& input) {
    return input.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryBadInput, ImportBadInputTest, testing::ValuesIn(BadInputs),
                         BadInputName);

TEST(ImportProgramTest, WritesTheDefaultVolumeAndSummarisesItInOneLine) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Write(SmallBody(), ScanFormat::Nifti, "scan");

    const ProgramRun run = RunImport(directory, {"scan.nii", "--ct"});

    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output.rfind("Wrote data/VisMale.raw from 12 x 14 x 10 NIfTI file, spacing 10 x "
                               "10 x 10 mm; window -1000 to 500 HU; air ",
                               0),
              0u)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(std::filesystem::file_size(directory.Path() / DefaultOutput), 128u * 256u * 256u);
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
