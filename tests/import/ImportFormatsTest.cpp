// Synthetic scans written with ITK in every format and orientation, imported, and measured on the
// viewer's grid: where the marker lands, how much of the cube the body fills, which bytes the
// Hounsfield units become.

#include "CdExportWriter.h"
#include "ImportOptions.h"
#include "Importer.h"
#include "ProgressReporter.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "ViewerGrid.h"
#include "ViewerVolume.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

using Vector = VolumeGeometry::Vector;

const double Pi = 3.14159265358979323846;
const double Cos30 = std::cos(Pi / 6.0);
const double Sin30 = std::sin(Pi / 6.0);

// The body: a box of soft tissue (0 HU) 150 mm from the patient's right to left, 200 mm from front
// to back and 180 mm from feet to head, centred on BodyCentre (LPS). Air (-1000 HU) outside it.
// The marker: a bone-dense ball (1000 HU) 40 mm toward the patient's left, 30 mm toward the front
// and 50 mm toward the head from the centre.
const Vector BodyCentre = {10.0, -20.0, 30.0};
const Vector MarkerOffset = {40.0, -30.0, 50.0};
const double MarkerRadius = 12.0;
const float SoftTissue = 0.0f;
const float Bone = 1000.0f;
// The default window, -1000..500 HU onto the bytes 0..254: 0 HU is byte 169.3, 1000 HU byte 254.
const unsigned char SoftTissueByte = 169;

// A scan geometry and what the body measures along the viewer's axes (toward the patient's
// right, toward the back, toward the feet), in millimetres.
struct OrientationCase {
    const char* name;
    std::array<Vector, 3> axes;
    std::array<std::size_t, 3> size;
    Vector spacing;
    Vector viewerExtent;
};

const OrientationCase Orientations[] = {
    // Slices from feet to head, rows from front to back, columns from right to left: LPS itself.
    {"axial", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {30, 40, 36}, {5, 5, 5}, {150, 200, 180}},
    // The same with the slices stacked from head to feet, a mirrored index frame.
    {"flipped", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {30, 40, 36}, {5, 5, 5}, {150, 200, 180}},
    // Sagittal slices from left to right, rows toward the feet, columns toward the back.
    {"sagittal", {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}}, {50, 30, 30}, {4, 6, 5}, {150, 200, 180}},
    // Axial slices turned 30 degrees about the long axis.
    {"oblique",
     {{{Cos30, Sin30, 0}, {-Sin30, Cos30, 0}, {0, 0, 1}}},
     {30, 40, 36},
     {5, 5, 5},
     {150 * Cos30 + 200 * Sin30, 150 * Sin30 + 200 * Cos30, 180}},
    // Already in the viewer's orientation, the only one a raw file can have.
    {"viewer", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {30, 40, 36}, {5, 5, 5}, {150, 200, 180}},
};

double Distance(const Vector& a, const Vector& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

Vector Plus(const Vector& a, const Vector& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

bool InsideBody(const OrientationCase& orientation, const Vector& point) {
    // The body box lies along the scan's own axes.
    const Vector relative = {point[0] - BodyCentre[0], point[1] - BodyCentre[1],
                             point[2] - BodyCentre[2]};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const Vector& direction = orientation.axes[axis];
        const double along =
            relative[0] * direction[0] + relative[1] * direction[1] + relative[2] * direction[2];
        if (std::abs(along) > 0.5 * orientation.size[axis] * orientation.spacing[axis]) {
            return false;
        }
    }
    return true;
}

SyntheticScan BodyWithMarker(const OrientationCase& orientation) {
    const VolumeGeometry geometry =
        SyntheticScan::Centred(orientation.size, orientation.spacing, orientation.axes, BodyCentre);
    const Vector marker = Plus(BodyCentre, MarkerOffset);
    return SyntheticScan(geometry, [orientation, marker](const Vector& point) {
        if (Distance(point, marker) <= MarkerRadius) {
            return Bone;
        }
        return InsideBody(orientation, point) ? SoftTissue : -1000.0f;
    });
}

ImportReport Import(std::vector<std::string> arguments, const std::string& output) {
    arguments.insert(arguments.end(), {"--output", output, "--force"});
    ProgressReporter silent(false);
    return Importer(silent).Run(ImportOptions::Parse(arguments));
}

std::vector<std::string> ArgumentsFor(ScanFormat format, const std::string& scanPath,
                                      const OrientationCase& orientation) {
    std::vector<std::string> arguments = {scanPath};
    if (format == ScanFormat::Raw || format == ScanFormat::RawGzip) {
        arguments.insert(
            arguments.end(),
            {"--raw",
             std::to_string(orientation.size[0]) + "x" + std::to_string(orientation.size[1]) + "x" +
                 std::to_string(orientation.size[2]),
             "--type", "float32", "--spacing",
             std::to_string(orientation.spacing[0]) + "," + std::to_string(orientation.spacing[1]) +
                 "," + std::to_string(orientation.spacing[2])});
    }
    // DICOM says CT itself; the other formats carry no modality.
    if (format != ScanFormat::DicomSeries) {
        arguments.push_back("--ct");
    }
    return arguments;
}

struct FormatCase {
    ScanFormat format;
    const OrientationCase* orientation;
};

std::string CaseName(const testing::TestParamInfo<FormatCase>& info) {
    std::string name = SyntheticScanWriter::Name(info.param.format);
    for (char& character : name) {
        character = character == '.' ? '_' : character;
    }
    return name + "_" + info.param.orientation->name;
}

std::vector<FormatCase> AllCases() {
    std::vector<FormatCase> cases;
    const ScanFormat formats[] = {ScanFormat::Nifti,      ScanFormat::NiftiGz, ScanFormat::Nrrd,
                                  ScanFormat::Nhdr,       ScanFormat::Mha,     ScanFormat::Mhd,
                                  ScanFormat::DicomSeries};
    for (ScanFormat format : formats) {
        for (const OrientationCase& orientation : Orientations) {
            cases.push_back({format, &orientation});
        }
    }
    cases.push_back({ScanFormat::Raw, &Orientations[4]});
    cases.push_back({ScanFormat::RawGzip, &Orientations[4]});
    return cases;
}

class ImportFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ImportFormatTest, MarkerLandsAtItsAnatomicalPlaceAndTheBodyKeepsItsProportions) {
    const FormatCase& parameters = GetParam();
    const OrientationCase& orientation = *parameters.orientation;
    TemporaryWorkingDirectory directory;
    const std::string scanPath =
        SyntheticScanWriter::Write(BodyWithMarker(orientation), parameters.format, "scan").string();

    const ImportReport report =
        Import(ArgumentsFor(parameters.format, scanPath, orientation), "volume.raw");
    EXPECT_TRUE(report.hounsfieldUnits);
    EXPECT_EQ(report.windowLow, -1000.0);
    EXPECT_EQ(report.windowHigh, 500.0);
    const ViewerVolume volume("volume.raw");

    // The longest extent fills the cube; x voxels are twice as wide as y and z voxels.
    const double edge = std::max(
        {orientation.viewerExtent[0], orientation.viewerExtent[1], orientation.viewerExtent[2]});
    const Vector gridSpacing = {edge / 128.0, edge / 256.0, edge / 256.0};
    // Toward the patient's right, the back and the feet: the marker's offset turned around.
    const Vector markerInViewer = {-MarkerOffset[0], MarkerOffset[1], -MarkerOffset[2]};
    const ViewerVolume::Point centroid = volume.CentroidAbove(SoftTissueByte + 2);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double centre = 0.5 * (static_cast<double>(ViewerGrid::Size[axis]) - 1.0);
        EXPECT_NEAR(centroid[axis], centre + markerInViewer[axis] / gridSpacing[axis], 0.5)
            << "marker on axis " << axis;
        const double expectedExtent = orientation.viewerExtent[axis] / gridSpacing[axis];
        EXPECT_NEAR(static_cast<double>(volume.ExtentAtLeast(axis, SoftTissueByte / 2)),
                    expectedExtent, 2.0)
            << "body on axis " << axis;
    }
    // Soft tissue away from every edge and from the marker keeps its Hounsfield value.
    EXPECT_NEAR(volume.At(64 + 10, 128 + 30, 128 + 30), SoftTissueByte, 1);
    EXPECT_EQ(volume.At(0, 0, 0), 0) << "the padding is air";
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndOrientation, ImportFormatTest, testing::ValuesIn(AllCases()),
                         CaseName);

// A CT series of four slabs, 80 mm each, stacked from the head down; the values are stored with
// slope 0.5 and intercept -1024, so the bytes come out right only when the rescale is applied.
SyntheticScan Slabs(const std::array<float, 4>& topToBottom) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {16, 16, 32}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [topToBottom](const Vector& point) {
        const int fromTop = static_cast<int>(std::floor((160.0 - point[2]) / 80.0));
        return topToBottom[static_cast<std::size_t>(std::clamp(fromTop, 0, 3))];
    });
}

struct WindowCase {
    const char* window;
    std::array<float, 4> hounsfieldUnits;
    std::array<unsigned char, 4> bytes;
};

const WindowCase WindowCases[] = {
    {"", {-1000, -250, 500, 2000}, {0, 127, 254, 254}},
    {"bone", {-1000, 150, 750, 1500}, {0, 102, 203, 254}},
    {"soft", {-160, 0, 80, 240}, {0, 102, 152, 254}},
    {"brain", {-10, 16, 64, 100}, {0, 51, 203, 254}},
    {"-100,155", {-100, 0, 100, 155}, {0, 100, 200, 255}},
};

class ImportWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(ImportWindowTest, MapsHounsfieldUnitsOfADicomSeriesToTheStatedBytes) {
    const WindowCase& parameters = GetParam();
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Dicom dicom;
    dicom.rescaleSlope = 0.5;
    dicom.rescaleIntercept = -1024.0;
    SyntheticScanWriter::Write(Slabs(parameters.hounsfieldUnits), ScanFormat::DicomSeries, "ct",
                               dicom);
    std::vector<std::string> arguments = {"ct"};
    if (*parameters.window != '\0') {
        arguments.insert(arguments.end(), {"--window", parameters.window});
    }

    const ImportReport report = Import(arguments, "volume.raw");
    EXPECT_TRUE(report.hounsfieldUnits) << "the series says CT";
    const ViewerVolume volume("volume.raw");

    // The cube is 320 mm, 1.25 mm a slice; the slabs' middles lie in slices 31.5, 95.5 and so on.
    for (std::size_t slab = 0; slab < 4; ++slab) {
        const std::size_t slice = 32 + 64 * slab;
        EXPECT_EQ(volume.At(64, 128, slice), parameters.bytes[slab])
            << parameters.hounsfieldUnits[slab] << " HU in slice " << slice;
    }
}

INSTANTIATE_TEST_SUITE_P(NamedAndCustomWindows, ImportWindowTest, testing::ValuesIn(WindowCases));

TEST(ImportSeriesTest, TakesTheSeriesWithTheMostSlicesUnlessOneIsNamed) {
    TemporaryWorkingDirectory directory;
    SyntheticScanWriter::Dicom boneSeries;
    boneSeries.seriesUid = "1.2.826.0.1.3680043.9.7133.21";
    SyntheticScanWriter::Dicom softSeries;
    softSeries.seriesUid = "1.2.826.0.1.3680043.9.7133.22";
    const auto uniform = [](std::size_t slices, float value) {
        const VolumeGeometry geometry = SyntheticScan::Centred(
            {8, 8, slices}, {10, 10, 10}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
        return SyntheticScan(geometry, [value](const Vector&) { return value; });
    };
    SyntheticScanWriter::Write(uniform(4, Bone), ScanFormat::DicomSeries, "study", boneSeries);
    SyntheticScanWriter::Write(uniform(10, SoftTissue), ScanFormat::DicomSeries, "study",
                               softSeries);

    Import({"study"}, "largest.raw");
    EXPECT_EQ(ViewerVolume("largest.raw").At(64, 128, 128), SoftTissueByte);

    Import({"study", "--series", boneSeries.seriesUid}, "named.raw");
    EXPECT_EQ(ViewerVolume("named.raw").At(64, 128, 128), 254) << "1000 HU";
}

// DICOM as it comes: a CD export (nested PT/ST/SE folders, with or without a DICOMDIR, an axial
// series of 10 slices beside a scout of 3), the DICOMDIR itself, or one file of a series.
struct DicomLayoutCase {
    const char* name;
    bool withDicomDir;
    // What to open, relative to the export's folder, and the options.
    std::vector<std::string> arguments;
    std::size_t slices;
    const char* series;
};

const char* const AxialFile = "cd/PT000000/ST000000/SE000000/IM000004";
const char* const ScoutUid = "1.2.826.0.1.3680043.9.7133.32";

const DicomLayoutCase DicomLayoutCases[] = {
    {"CdExportWithDicomDir",
     true,
     {"cd"},
     10,
     "series \"Axial\": 10 slices, spacing 10 x 10 x 10 mm (one of 2; --series UID picks "
     "another)"},
    {"CdExportWithoutDicomDir",
     false,
     {"cd"},
     10,
     "series \"Axial\": 10 slices, spacing 10 x 10 x 10 mm (one of 2; --series UID picks "
     "another)"},
    {"TheDicomDirItself", true, {"cd/DICOMDIR"}, 10, "series \"Axial\": 10 slices"},
    {"NamedSeriesOfACdExport",
     true,
     {"cd", "--series", ScoutUid},
     3,
     "series \"Scout\": 3 slices, spacing 10 x 10 x 20 mm"},
    {"OneFileOfTheSeries",
     false,
     {AxialFile},
     10,
     "series \"Axial\": 10 slices, spacing 10 x 10 x 10 mm"},
};

class ImportDicomLayoutTest : public testing::TestWithParam<DicomLayoutCase> {};

TEST_P(ImportDicomLayoutTest, OpensTheSeriesTheUserMeantAndNamesIt) {
    const DicomLayoutCase& parameters = GetParam();
    TemporaryWorkingDirectory directory;
    const auto uniform = [](std::size_t slices, double thickness) {
        const VolumeGeometry geometry = SyntheticScan::Centred(
            {12, 14, slices}, {10, 10, thickness}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
        return SyntheticScan(geometry, [](const Vector&) { return SoftTissue; });
    };
    SyntheticScanWriter::Dicom axial;
    axial.seriesUid = "1.2.826.0.1.3680043.9.7133.31";
    axial.description = "Axial";
    SyntheticScanWriter::Dicom scout;
    scout.seriesUid = ScoutUid;
    scout.description = "Scout";
    CdExportWriter::Write("cd", {{uniform(10, 10), axial}, {uniform(3, 20), scout}},
                          parameters.withDicomDir);
    if (parameters.withDicomDir) {
        // Longer than both, but not on the DICOMDIR's list, which is what is read.
        SyntheticScanWriter::Write(uniform(20, 10), ScanFormat::DicomSeries, "cd/stray");
    }

    const ImportReport report = Import(parameters.arguments, "volume.raw");

    EXPECT_EQ(report.series.rfind(parameters.series, 0), 0u) << report.series;
    EXPECT_NE(report.summary.find("12 x 14 x " + std::to_string(parameters.slices) + " DICOM CT"),
              std::string::npos)
        << report.summary;
}

std::string DicomLayoutName(const testing::TestParamInfo<DicomLayoutCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(AsTheyCome, ImportDicomLayoutTest, testing::ValuesIn(DicomLayoutCases),
                         DicomLayoutName);

TEST(ImportQuantileTest, WindowsScansWithoutHounsfieldUnitsFromTheirQuantiles) {
    TemporaryWorkingDirectory directory;
    // 10000 voxels holding 0 to 9999 once each.
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {20, 20, 25}, {1, 1, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    const SyntheticScan ramp(geometry, [&geometry](const Vector& point) {
        const Vector& origin = geometry.origin;
        const double x = std::round(point[0] - origin[0]);
        const double y = std::round(point[1] - origin[1]);
        const double z = std::round(point[2] - origin[2]);
        return static_cast<float>(x + 20 * y + 400 * z);
    });
    SyntheticScanWriter::Write(ramp, ScanFormat::Mha, "ramp");

    const ImportReport report = Import({"ramp.mha"}, "volume.raw");

    EXPECT_FALSE(report.hounsfieldUnits);
    // Linear between the order statistics: 0.005 and 0.995 of the way through 0..9999.
    EXPECT_NEAR(report.windowLow, 49.995, 1e-3);
    EXPECT_NEAR(report.windowHigh, 9949.005, 1e-3);
    EXPECT_NE(report.summary.find("quantiles"), std::string::npos) << report.summary;
}

// Compressed or not is told by the bytes: a gzip file under any name reads like the raw file it
// holds, and a raw file whose first voxels happen to spell gzip's magic bytes reads as it is.
TEST(ImportGzipRawTest, TellsCompressionByTheBytesNotTheName) {
    TemporaryWorkingDirectory directory;
    const OrientationCase& orientation = Orientations[4];
    const SyntheticScan body = BodyWithMarker(orientation);
    const std::filesystem::path plain = SyntheticScanWriter::Write(body, ScanFormat::Raw, "plain");
    std::filesystem::rename(SyntheticScanWriter::Write(body, ScanFormat::RawGzip, "packed"),
                            "packed.raw");

    Import(ArgumentsFor(ScanFormat::Raw, plain.string(), orientation), "plain.vol");
    Import(ArgumentsFor(ScanFormat::Raw, "packed.raw", orientation), "packed.vol");
    EXPECT_TRUE(ViewerVolume("plain.vol").Bytes() == ViewerVolume("packed.vol").Bytes());

    // 0x1f 0x8b 0x08 0x00 is a gzip header, and the float 6.3e-39: a value like any other.
    const std::string looksPacked = std::string("\x1f\x8b\x08\x00", 4) + std::string(4, '\0');
    directory.WriteFile("magic.raw", looksPacked);
    EXPECT_NO_THROW(Import({"magic.raw", "--raw", "2x1x1", "--type", "float32"}, "magic.vol"));
}

TEST(ImportAntiAliasingTest, StripesFinerThanTheGridBlendInsteadOfAliasing) {
    TemporaryWorkingDirectory directory;
    // 0.5 mm columns alternating between 0 and 1000 HU from right to left. The grid samples about
    // every 2 mm across, drifting slowly against the columns, so without a blur first it would
    // pick up every mix of the two; with it only their mean, 500 HU, may show.
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {510, 32, 32}, {0.5, 4, 4}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    const SyntheticScan stripes(geometry, [&geometry](const Vector& point) {
        const long column = std::lround((point[0] - geometry.origin[0]) / 0.5);
        return column % 2 == 0 ? SoftTissue : Bone;
    });
    SyntheticScanWriter::Write(stripes, ScanFormat::Nrrd, "stripes");

    // A window that puts the columns' mean in its middle, where aliasing would show either way.
    Import({"stripes.nrrd", "--ct", "--window", "-1000,2000"}, "volume.raw");
    const ViewerVolume volume("volume.raw");

    // 500 HU is byte 127.5. Away from the scan's faces every voxel must be close to it.
    int lowest = 255;
    int highest = 0;
    for (std::size_t x = 8; x < 120; ++x) {
        for (std::size_t y : {100, 128, 150}) {
            const int value = volume.At(x, y, 128);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    EXPECT_GE(lowest, 124);
    EXPECT_LE(highest, 131);
}

} // namespace
} // namespace Corvane::Testing
