// The display window DICOM files carry (WindowCenter, WindowWidth), which the slice views start
// from: the first of several, and none where the files hold none or no usable one.
#include "ImportOptions.h"
#include "ProgressReporter.h"
#include "ScanReader.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace Corvane::Testing {
namespace {

// The voxel values play no part in these tests, so a 6 x 6 x 3 grid that holds 40 everywhere is
// enough to be written and read back.
SyntheticScan Uniform() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {6, 6, 3}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [](const VolumeGeometry::Vector&) { return 40.0f; });
}

// The path goes through ImportOptions::Parse as the sole argument, so no option given here can
// supply a window and what the scan holds comes from its files.
Scan Read(const std::filesystem::path& path) {
    ProgressReporter progress(false);
    ScanReader reader(progress);
    return reader.Read(ImportOptions::Parse({path.string()}));
}

TEST(DicomWindow, TheFirstWindowTheFilesCarryIsRead) {
    // DICOM separates the values of one attribute with a backslash, so "-600\\40" holds the
    // centres -600 and 40. With the widths 1500 and 400 the row expects the pair (-600, 1500), the
    // first of each.
    const struct {
        const char* name;
        const char* centre;
        const char* width;
        std::optional<std::array<double, 2>> window;
    } cases[] = {
        {"one window", "40", "400", std::array<double, 2>{40.0, 400.0}},
        {"two windows", "-600\\40", "1500\\400", std::array<double, 2>{-600.0, 1500.0}},
        {"fractions", "35.5", "351.25", std::array<double, 2>{35.5, 351.25}},
        {"none", "", "", std::nullopt},
        {"a centre alone", "40", "", std::nullopt},
        {"no width", "40", "0", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own directory, since all of them write to the same name "series" and
        // slices left from an earlier row could be read with the new ones.
        TemporaryWorkingDirectory directory;
        SyntheticScanWriter::Dicom dicom;
        dicom.windowCentre = row.centre;
        dicom.windowWidth = row.width;
        const std::filesystem::path folder =
            SyntheticScanWriter::Write(Uniform(), ScanFormat::DicomSeries, "series", dicom);
        const Scan scan = Read(folder);
        EXPECT_TRUE(scan.isCt);
        EXPECT_EQ(scan.dicomWindow, row.window);
    }
}

TEST(DicomWindow, FilesOtherThanDicomCarryNone) {
    TemporaryWorkingDirectory directory;
    const std::filesystem::path file =
        SyntheticScanWriter::Write(Uniform(), ScanFormat::Nrrd, "scan");
    // The optional itself is tested here, so a window of zeros would fail too.
    EXPECT_FALSE(Read(file).dicomWindow);
}

} // namespace
} // namespace Corvane::Testing
