// The real viewer opening scans: the picture, what it prints, and that bad input ends it with one
// line before any window opens.

#include "ImportOptions.h"
#include "Importer.h"
#include "ProgressReporter.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "ViewerSession.h"
#include "support/ChildProcess.h"
#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

using Vector = VolumeGeometry::Vector;
using Axes = std::array<Vector, 3>;

const float Air = -1000.0f;
const float Bone = 1000.0f;
const double MarkerRadius = 16.0;
// In LPS: the front marker on the patient's right, toward the head; the back marker on the left,
// toward the feet.
const Vector FrontMarker = {-40.0, -45.0, 45.0};
const Vector BackMarker = {40.0, 45.0, -45.0};

double Distance(const Vector& a, const Vector& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Where the picture is not background, away from the overlay's corner and the labels along the
// top.
class Silhouette {
public:
    explicit Silhouette(const Image& window) {
        const Image::Rgb background = window.At(0, window.Height() - 1);
        for (int y = 0; y < window.Height(); ++y) {
            for (int x = 0; x < window.Width(); ++x) {
                const Image::Rgb& pixel = window.At(x, y);
                const bool overlay =
                    (x >= OverlayLeft && y < OverlayTop) || y >= window.Height() - LabelsHeight;
                const double difference = std::max({std::abs(pixel.red - background.red),
                                                    std::abs(pixel.green - background.green),
                                                    std::abs(pixel.blue - background.blue)});
                if (!overlay && difference > 0.1) {
                    m_points.push_back({x, y});
                }
            }
        }
    }

    // Pixels in the quadrant left or right of the middle, above or below it.
    int Quadrant(bool left, bool top) const {
        return static_cast<int>(std::count_if(m_points.begin(), m_points.end(), [&](const auto& p) {
            return (p[0] < ViewerSession::WindowWidth / 2) == left &&
                   (p[1] >= ViewerSession::WindowHeight / 2) == top;
        }));
    }
    int Width() const { return Extent(0); }
    int Height() const { return Extent(1); }

private:
    static constexpr int OverlayLeft = ViewerSession::WindowWidth - 240;
    static constexpr int OverlayTop = 100;
    static constexpr int LabelsHeight = 80;

    int Extent(std::size_t axis) const {
        if (m_points.empty()) {
            return 0;
        }
        const auto [lowest, highest] =
            std::minmax_element(m_points.begin(), m_points.end(),
                                [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
        return (*highest)[axis] - (*lowest)[axis] + 1;
    }

    std::vector<std::array<int, 2>> m_points;
};

struct FormatCase {
    const char* name;
    ScanFormat format;
    Axes axes;
    std::array<std::size_t, 3> size;
    Vector spacing;
};

const FormatCase FormatCases[] = {
    {"NiftiAxial", ScanFormat::Nifti, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {40, 40, 40}, {4, 4, 4}},
    {"NiftiGzFlipped",
     ScanFormat::NiftiGz,
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
     {40, 40, 40},
     {4, 4, 4}},
    {"NrrdSagittal",
     ScanFormat::Nrrd,
     {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},
     {32, 50, 40},
     {5, 3.2, 4}},
    {"NhdrAxial", ScanFormat::Nhdr, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {40, 40, 40}, {4, 4, 4}},
    {"MhaOblique",
     ScanFormat::Mha,
     {{{0.9659258, 0.2588190, 0}, {-0.2588190, 0.9659258, 0}, {0, 0, 1}}},
     {40, 40, 40},
     {4, 4, 4}},
    {"MhdFlipped", ScanFormat::Mhd, {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {40, 40, 40}, {4, 4, 4}},
    {"DicomAxial",
     ScanFormat::DicomSeries,
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {40, 40, 40},
     {4, 4, 4}},
    {"RawViewer", ScanFormat::Raw, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {40, 40, 40}, {4, 4, 4}},
    {"RawGzipViewer",
     ScanFormat::RawGzip,
     {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
     {40, 40, 40},
     {4, 4, 4}},
};

std::string CaseName(const testing::TestParamInfo<FormatCase>& info) {
    return info.param.name;
}

std::string SizeText(const std::array<std::size_t, 3>& size) {
    return std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(size[2]);
}

// The arguments that open the scan as CT; a raw file is described in full.
std::vector<std::string> ScanArguments(const std::string& path, const FormatCase& parameters) {
    if (parameters.format == ScanFormat::Raw || parameters.format == ScanFormat::RawGzip) {
        return {path,
                "--raw",
                SizeText(parameters.size),
                "--type",
                "float32",
                "--spacing",
                std::to_string(parameters.spacing[0]) + "," +
                    std::to_string(parameters.spacing[1]) + "," +
                    std::to_string(parameters.spacing[2]),
                "--ct"};
    }
    return {path, "--ct"};
}

class ViewerScanFormatTest : public testing::TestWithParam<FormatCase> {};

// Seen from the start, the patient faces the camera: the front marker is nearer and so drawn
// larger, the patient's right shows on the viewer's left and the head at the top.
TEST_P(ViewerScanFormatTest, PatientsRightShowsOnTheLeftWithTheFaceTowardTheCameraAndTheTopUp) {
    const FormatCase& parameters = GetParam();
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    const VolumeGeometry geometry = SyntheticScan::Centred(parameters.size, parameters.spacing,
                                                           parameters.axes, {0.0, 0.0, 0.0});
    const SyntheticScan scan(geometry, [](const Vector& point) {
        const bool marker = Distance(point, FrontMarker) <= MarkerRadius ||
                            Distance(point, BackMarker) <= MarkerRadius;
        return marker ? Bone : Air;
    });
    const std::string path =
        SyntheticScanWriter::Write(scan, parameters.format, directory.Path() / "scan").string();

    ViewerSession session(directory.Path());
    session.StartWithArguments(ScanArguments(path, parameters));
    session.WaitForFrames(2);
    const Silhouette silhouette(session.Window());

    const int front = silhouette.Quadrant(true, true);
    const int back = silhouette.Quadrant(false, false);
    EXPECT_GT(back, 100) << "the back marker on the patient's left, low";
    EXPECT_GT(front, 1.3 * back) << "the front marker nearer than the back one";
    EXPECT_EQ(silhouette.Quadrant(false, true), 0);
    EXPECT_EQ(silhouette.Quadrant(true, false), 0);
    // A DICOM series is named first, then the window, then the voxels' size; a scan that fits
    // is not reduced.
    const bool dicom = parameters.format == ScanFormat::DicomSeries;
    const std::string window = "corvane: window -1000 to 500 HU (--ct)\n";
    const std::string output = session.Output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), dicom ? 3 : 2) << output;
    EXPECT_EQ(output.rfind(dicom ? "corvane: series 1.2.826.0.1.3680043.9.7133.1: " : window, 0),
              0u)
        << output;
    const std::regex ending(
        "corvane: window -1000 to 500 HU \\(--ct\\)\n"
        "corvane: 2 bytes per voxel, 16 bits over -?[0-9.e+]+ to -?[0-9.e+]+ HU; 11 with the "
        "textures\n$");
    EXPECT_TRUE(std::regex_search(output, ending)) << output;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ViewerScanFormatTest, testing::ValuesIn(FormatCases),
                         CaseName);

// 80 x 60 x 60 mm in voxels of 0.5 x 0.5 x 1.5 mm: a ball drawn with the voxels' count or size for
// its proportions would come out a quarter flatter or taller. The thicker slices blur the ball's
// top and bottom over three times the distance, which the table shows a little, so the tolerance
// leaves it a few percent.
TEST(ViewerScanTest, BallWithAnisotropicVoxelsDrawsRound) {
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {160, 120, 40}, {0.5, 0.5, 1.5}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan scan(geometry, [](const Vector& point) {
        return Distance(point, {0.0, 0.0, 0.0}) <= 25.0 ? Bone : Air;
    });
    const std::string path =
        SyntheticScanWriter::Write(scan, ScanFormat::Nifti, directory.Path() / "ball").string();

    ViewerSession session(directory.Path());
    session.StartWithArguments({path, "--ct"});
    session.WaitForFrames(2);
    const Silhouette silhouette(session.Window());

    ASSERT_GT(silhouette.Width(), 100);
    EXPECT_NEAR(static_cast<double>(silhouette.Height()) / silhouette.Width(), 1.0, 0.05)
        << silhouette.Width() << " x " << silhouette.Height() << " pixels";
}

// At most 256 whole values, here 0 and 200 in floats: one byte per voxel holds each exactly, and
// the cube shows (a scan not known as CT starts in the maximum-intensity projection). The cube's
// faces lie between voxels, so that no voxel averages the two values.
TEST(ViewerScanTest, ScanOfFewWholeValuesTakesOneBytePerVoxel) {
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {64, 64, 64}, {1, 1, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan scan(geometry, [](const Vector& point) {
        const bool inside =
            std::abs(point[0]) < 20.0 && std::abs(point[1]) < 20.0 && std::abs(point[2]) < 20.0;
        return inside ? 200.0f : 0.0f;
    });
    const std::string path =
        SyntheticScanWriter::Write(scan, ScanFormat::Nifti, directory.Path() / "cube").string();

    ViewerSession session(directory.Path());
    session.StartWithArguments({path});
    session.WaitForFrames(2);

    EXPECT_GT(Silhouette(session.Window()).Width(), 100);
    const std::string output = session.Output();
    EXPECT_NE(output.find("corvane: 1 byte per voxel, 8 bits over 0 to 255; 6 with the textures\n"),
              std::string::npos)
        << output;
}

// Longer than any renderer's largest texture side: reduced by the smallest factor that fits.
TEST(ViewerScanTest, ScanBeyondTheLimitsIsReducedAndSaysSoInOneLine) {
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {20000, 2, 2}, {0.01, 1, 1}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan scan(geometry, [](const Vector&) { return Bone; });
    const std::string path =
        SyntheticScanWriter::Write(scan, ScanFormat::Raw, directory.Path() / "long").string();

    ViewerSession session(directory.Path());
    session.StartWithArguments(
        {path, "--raw", "20000x2x2", "--type", "float32", "--spacing", "0.01,1,1", "--ct"});
    session.WaitForFrames(2);

    const std::string output = session.Output();
    const std::regex line("corvane: window -1000 to 500 HU \\(--ct\\)\n"
                          "corvane: the scan's 20000 x 2 x 2 voxels exceed the renderer's limits "
                          "\\((\\d+) along an axis, \\d+ in all\\): reduced by (\\d+) to (\\d+) x "
                          "1 x 1\n"
                          "corvane: 2 bytes per voxel, 16 bits over [^\n]+ HU; 11 with the "
                          "textures\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(output, match, line)) << output;
    const int largestSide = std::stoi(match[1]);
    const int factor = std::stoi(match[2]);
    const auto reduced = [](int by) { return (20000 + by - 1) / by; };
    EXPECT_LE(reduced(factor), largestSide);
    EXPECT_GT(reduced(factor - 1), largestSide) << "a smaller factor would have done";
    EXPECT_EQ(std::stoi(match[3]), reduced(factor));
}

// The picture without the overlay's corner and the labels along the top, which say different
// things for a pyramid and a scan.
Image WithoutLabels(Image window) {
    for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            if ((x >= ViewerSession::WindowWidth - 240 && y < 100) || y >= window.Height() - 80) {
                window.Ignore(x, y);
            }
        }
    }
    return window;
}

// Whether the picture is the maximum-intensity projection: every pixel off the background grey,
// and some of them.
bool IsProjection(const Image& window) {
    const Image::Rgb background = window.At(0, window.Height() - 1);
    int grey = 0;
    for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            const Image::Rgb& pixel = window.At(x, y);
            const bool isBackground = pixel.red == background.red &&
                                      pixel.green == background.green &&
                                      pixel.blue == background.blue;
            if (window.IsIgnored(x, y) || isBackground) {
                continue;
            }
            if (pixel.red != pixel.green || pixel.green != pixel.blue) {
                return false;
            }
            ++grey;
        }
    }
    return grey > 100;
}

// A scan longer than 256 voxels along x has two levels; with the default budget the viewer shows
// the coarser at once, then level 0, which is the scan itself: the maximum-intensity picture ends
// up as the scan's own.
TEST(ViewerPyramidTest, TheFinestLevelIsSwappedInAndDrawsAsTheScanItself) {
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {300, 40, 40}, {0.5, 4, 4}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan scan(geometry, [](const Vector& point) {
        const bool marker = Distance(point, FrontMarker) <= MarkerRadius ||
                            Distance(point, BackMarker) <= MarkerRadius;
        return marker ? Bone : Air;
    });
    const std::string path =
        SyntheticScanWriter::Write(scan, ScanFormat::Mha, directory.Path() / "scan").string();
    const std::string store = (directory.Path() / "scan.ome.zarr").string();
    ProgressReporter quiet(false);
    Importer(quiet).Run(ImportOptions::Parse({path, "--output", store}));
    // Both start in the projection, so that neither picture is a moving view's reduced one: the
    // metaimage, whose values look like Hounsfield units, would otherwise open as CT, in table 4.
    const std::vector<std::string> window = {"--window", "-1000,1000", "--table", "6"};

    Image expected(1, 1);
    {
        ViewerSession session(directory.Path());
        session.StartWithArguments({path, window[0], window[1], window[2], window[3]});
        session.WaitForFrames(2);
        session.Xdotool({"key", "6"});
        expected = WithoutLabels(
            session.WaitUntil([](const Image& now) { return IsProjection(WithoutLabels(now)); },
                              "the maximum-intensity picture"));
    }
    ViewerSession session(directory.Path());
    session.StartWithArguments({store, window[0], window[1], window[2], window[3]});
    const std::string swapped =
        "corvane: showing level 0 (300 x 40 x 40), the finest within 2 GiB\n";
    // After the lines about the window taken.
    session.WaitUntil(
        [&](const Image&) {
            const std::string output = session.Output();
            return output.size() >= swapped.size() &&
                   output.compare(output.size() - swapped.size(), swapped.size(), swapped) == 0;
        },
        "the swap");
    // The finest level shows once it has come in, with no input to wake the viewer.
    session.WaitUntil(
        [&](const Image& now) {
            return static_cast<bool>(
                ImagesMatch(WithoutLabels(now), expected, 24.0 / 255, 2.0 / 255));
        },
        "the finest level's picture with no key pressed");
    session.Xdotool({"key", "6"});
    // Two runs on the same scan differ by up to 6 levels (RMS 0.4) along the balls' edges; the
    // coarser level differs from the scan by 146 (RMS 8). The frame that swaps the level in may
    // still be on its way to the screen when the line comes (a projection whose window takes in
    // the air takes a quarter of a second): the coarser picture may show until it lands.
    const Image fine = session.WaitUntil(
        [&expected](const Image& now) {
            return IsProjection(WithoutLabels(now)) &&
                   ImagesMatch(WithoutLabels(now), expected, 24.0 / 255, 2.0 / 255);
        },
        "the maximum-intensity picture of the finer level");
    EXPECT_TRUE(ImagesMatch(WithoutLabels(fine), expected, 24.0 / 255, 2.0 / 255));
}

struct BadInput {
    const char* name;
    // Writes what the case needs into the directory and returns the arguments.
    std::function<std::vector<std::string>(const TemporaryWorkingDirectory&)> prepare;
    // A part of the one line on standard error, after "corvane: ".
    const char* message;
};

SyntheticScan SmallScan() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {8, 8, 8}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    return SyntheticScan(geometry, [](const Vector&) { return 0.0f; });
}

const BadInput BadInputs[] = {
    {"MissingScan", [](const auto&) { return std::vector<std::string>{"missing.nii"}; },
     "no such file or folder: missing.nii"},
    {"UnsupportedFile",
     [](const auto& directory) {
         directory.WriteFile("notes.txt", "not a scan\n");
         return std::vector<std::string>{"notes.txt"};
     },
     "unsupported file notes.txt"},
    {"FolderWithoutDicom",
     [](const auto& directory) {
         directory.WriteFile("empty/.keep", "");
         return std::vector<std::string>{"empty"};
     },
     "no DICOM series in empty"},
    {"TruncatedMetaImage",
     [](const auto& directory) {
         directory.WriteFile("short.mha", "ObjectType = Image\nNDims = 3\nDimSize = 10 10 10\n"
                                          "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                                              std::string(10, 'x'));
         return std::vector<std::string>{"short.mha"};
     },
     "cannot read short.mha"},
    {"RawOfTheWrongSize",
     [](const auto& directory) {
         directory.WriteFile("scan.raw", std::string(1000, '\0'));
         return std::vector<std::string>{"scan.raw", "--raw", "10x10x10", "--type", "int16"};
     },
     "raw size does not match"},
    {"MetaImageListNamingAFifo",
     [](const auto& directory) {
         directory.WriteFile("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 4 4 2\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LIST\n"
                                         "slice1.raw\nwaiting.raw\n");
         directory.WriteFile("slice1.raw", std::string(16, 'x'));
         mkfifo((directory.Path() / "waiting.raw").c_str(), 0644);
         return std::vector<std::string>{"list.mhd"};
     },
     "waiting.raw is a fifo, not a regular file"},
    {"DicomFileCutInsideItsHeader",
     [](const auto& directory) {
         const std::filesystem::path series = SyntheticScanWriter::Write(
             SmallScan(), ScanFormat::DicomSeries, directory.Path() / "series");
         const std::filesystem::path cut = series / "cut.dcm";
         std::filesystem::copy_file(std::filesystem::directory_iterator(series)->path(), cut);
         std::filesystem::resize_file(cut, 300);
         return std::vector<std::string>{"series"};
     },
     "cut.dcm: it ends inside its DICOM header"},
    {"NiftiWithoutAFiniteValue",
     [](const auto& directory) {
         const SyntheticScan nan(SmallScan().Geometry(), [](const Vector&) {
             return std::numeric_limits<float>::quiet_NaN();
         });
         SyntheticScanWriter::Write(nan, ScanFormat::Nifti, directory.Path() / "scan");
         return std::vector<std::string>{"scan.nii"};
     },
     "cannot read scan.nii: it holds no finite value"},
    {"UnknownOption",
     [](const auto&) {
         return std::vector<std::string>{"--output", "out.raw"};
     },
     "unknown option --output (see --help)"},
    {"OptionWithoutItsValue", [](const auto&) { return std::vector<std::string>{"--window"}; },
     "--window needs a value"},
    {"UnknownWindow",
     [](const auto& directory) {
         SyntheticScanWriter::Write(SmallScan(), ScanFormat::Nifti, directory.Path() / "scan");
         return std::vector<std::string>{"scan.nii", "--window", "bones"};
     },
     "--window wants bone, soft, brain or LOW,HIGH"},
    {"ScanOptionWithoutScan", [](const auto&) { return std::vector<std::string>{"--ct"}; },
     "no scan given"},
    {"MemoryThatIsNotASize",
     [](const auto&) {
         return std::vector<std::string>{"--memory", "lots"};
     },
     "--memory wants a size such as 4G, 1536M or 2.5G, not 'lots'"},
    {"PyramidWhoseLevelsDisagree",
     [](const auto& directory) {
         const std::string array =
             R"({"zarr_format": 2, "shape": [4, 4, 4], "chunks": [4, 4, 4], "dtype": "|u1",
                 "compressor": null, "fill_value": 0, "order": "C", "filters": null})";
         directory.WriteFile("bad.ome.zarr/0/.zarray", array);
         directory.WriteFile("bad.ome.zarr/1/.zarray", array);
         directory.WriteFile("bad.ome.zarr/.zattrs", R"({"multiscales": [{"version": "0.4",
             "axes": [{"name": "z"}, {"name": "y"}, {"name": "x"}],
             "datasets": [{"path": "0"}, {"path": "1", "coordinateTransformations": [
                 {"type": "scale", "scale": [2, 2, 2]}]}]}]})");
         return std::vector<std::string>{"bad.ome.zarr"};
     },
     "its levels disagree"},
    {"TwoScans",
     [](const auto&) {
         return std::vector<std::string>{"a.nii", "b.nii"};
     },
     "one scan at a time"},
    {"CropNotSixNumbers",
     [](const auto&) {
         return std::vector<std::string>{"--crop", "0:1,0:1"};
     },
     "--crop wants X0:X1,Y0:Y1,Z0:Z1, six numbers from 0 to 1, not '0:1,0:1'"},
    {"CropOutsideZeroToOne",
     [](const auto&) {
         return std::vector<std::string>{"--crop", "0:1,0:1.5,0:1"};
     },
     "--crop 0:1,0:1.5,0:1: 1.5 lies outside 0 to 1"},
    {"CropEmpty",
     [](const auto&) {
         return std::vector<std::string>{"--crop", "0:1,0:1,0.6:0.4"};
     },
     "--crop 0:1,0:1,0.6:0.4: the box is empty from head to feet"},
    {"CropWithoutItsValue", [](const auto&) { return std::vector<std::string>{"--crop"}; },
     "--crop needs a value"},
};

std::set<std::filesystem::path> Files(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files.insert(entry.path());
    }
    return files;
}

std::string BadInputName(const testing::TestParamInfo<BadInput>& info) {
    return info.param.name;
}

class ViewerBadInputTest : public testing::TestWithParam<BadInput> {};

// With a display (the viewer checks it before reading a scan): a viewer that got as far as opening
// its window would not end.
TEST_P(ViewerBadInputTest, EndsWithOneLineBeforeAnyWindowAndWritesNothing) {
    const BadInput& parameters = GetParam();
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    std::vector<std::string> command = {CORVANE_VIEWER};
    const std::vector<std::string> arguments = parameters.prepare(directory);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::filesystem::path logs = std::filesystem::temp_directory_path() /
                                       ("corvane-viewer-scan-" + std::string(parameters.name));
    std::filesystem::create_directories(logs);
    const std::set<std::filesystem::path> before = Files(directory.Path());

    ChildProcess::Options options;
    options.workingDirectory = directory.Path();
    options.outputFile = logs / "stdout.txt";
    options.errorFile = logs / "stderr.txt";
    const int exitCode = ChildProcess::Run(command, options, std::chrono::seconds(120));
    const std::string error = ReadFile(options.errorFile);
    const std::string output = ReadFile(options.outputFile);
    std::filesystem::remove_all(logs);

    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(error.rfind("corvane: ", 0), 0u) << error;
    EXPECT_NE(error.find(parameters.message), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(output, "");
    EXPECT_EQ(Files(directory.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryBadInput, ViewerBadInputTest, testing::ValuesIn(BadInputs),
                         BadInputName);

// What can fail at once fails before the scan is read, which can take minutes: the scan here is
// cut short, so a viewer that read it first would name it instead.
TEST(ViewerScanTest, NoDisplayOrNoShadersEndsItBeforeTheScanIsRead) {
    const struct {
        const char* name;
        bool display;
        bool shaders;
        const char* message;
    } cases[] = {
        {"no display", false, true, "failed to open display"},
        {"no shaders", true, false,
         "[ERROR] Shader file couldn't be loaded. Method ReadSourceFile"},
    };
    for (const auto& checkCase : cases) {
        SCOPED_TRACE(checkCase.name);
        TemporaryWorkingDirectory directory;
        if (checkCase.shaders) {
            directory.CopyShaders();
        }
        directory.WriteFile("short.mha", "ObjectType = Image\nNDims = 3\nDimSize = 10 10 10\n"
                                         "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                                             std::string(10, 'x'));
        ChildProcess::Options options;
        options.workingDirectory = directory.Path();
        if (!checkCase.display) {
            options.environment = {"DISPLAY="};
        }
        options.outputFile = directory.Path() / "stdout.txt";
        options.errorFile = directory.Path() / "stderr.txt";
        EXPECT_EQ(
            ChildProcess::Run({CORVANE_VIEWER, "short.mha"}, options, std::chrono::seconds(60)), 1);
        const std::string error = ReadFile(options.errorFile);
        EXPECT_NE(error.find(checkCase.message), std::string::npos) << error;
        EXPECT_EQ(error.find("short.mha"), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(ReadFile(options.outputFile), "");
    }
}

TEST(ViewerScanTest, HelpPrintsTheUsageAndTheControlsWithoutADisplay) {
    TemporaryWorkingDirectory directory;
    ChildProcess::Options options;
    options.workingDirectory = directory.Path();
    options.environment = {"DISPLAY="};
    options.outputFile = directory.Path() / "stdout.txt";
    options.errorFile = directory.Path() / "stderr.txt";
    EXPECT_EQ(
        ChildProcess::Run({CORVANE_VIEWER, "-sync", "--help"}, options, std::chrono::seconds(60)),
        0);
    const std::string output = ReadFile(options.outputFile);
    EXPECT_EQ(output.rfind("usage: corvane [GLUT options] [SCAN]", 0), 0u) << output;
    EXPECT_NE(output.find("\nKeys\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nMouse\n"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(options.errorFile), "");
}

} // namespace
} // namespace Corvane::Testing
