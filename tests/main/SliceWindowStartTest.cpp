// Where the slice views' window starts on a scan opened by name: the files' DICOM window, else W
// 400 L 40 for CT, else the quantiles, whichever window the tables start from.
#include "corvane/main/SliceWindowStart.h"
#include "corvane/scan/ImportOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {
namespace {

// 1000 voxels from 0 to 999: quantiles 4.995 and 994.005.
Scan Ramp(bool isCt, const std::optional<std::array<double, 2>>& dicomWindow) {
    // A cube of 10 voxels a side gives the 1000 values. With 999 steps between them, the quantiles
    // lie at 0.005 * 999 = 4.995 and 0.995 * 999 = 994.005.
    const Scan::Image::Pointer image = Scan::Image::New();
    Scan::Image::SizeType size;
    size.Fill(10);
    image->SetRegions(size);
    image->Allocate();
    for (std::size_t index = 0; index < 1000; ++index) {
        image->GetBufferPointer()[index] = static_cast<float>(index);
    }
    Scan scan;
    scan.voxels = image;
    scan.isCt = isCt;
    scan.dicomWindow = dicomWindow;
    return scan;
}

TEST(SliceWindowStart, TheFilesWindowElseSoftTissueForCtElseTheQuantiles) {
    // A DICOM window is given as centre, then width, and the expected ends are centre minus and
    // plus half the width: -600 with 1500 gives -1350 to 150, and 50 with 100 gives 0 to 100.
    // Without one, a CT gets 40 - 200 = -160 to 40 + 200 = 240. The rows with a --window option
    // expect the same start as they would without it.
    const struct {
        const char* name;
        bool isCt;
        std::optional<std::array<double, 2>> dicomWindow;
        std::vector<std::string> options;
        double low;
        double high;
    } cases[] = {
        {"a DICOM window", true, std::array<double, 2>{-600.0, 1500.0}, {}, -1350.0, 150.0},
        {"and whatever the tables take",
         false,
         std::array<double, 2>{50.0, 100.0},
         {"--window", "brain"},
         0.0,
         100.0},
        {"CT", true, std::nullopt, {}, -160.0, 240.0},
        {"CT with a window for the tables",
         true,
         std::nullopt,
         {"--window", "bone"},
         -160.0,
         240.0},
        {"the quantiles", false, std::nullopt, {}, 4.995, 994.005},
        {"also under a window of the tables'",
         false,
         std::nullopt,
         {"--window", "100,200"},
         4.995,
         994.005},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = {"scan"};
        // The scan's name stands first as the positional argument, followed by the row's options.
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const Scan scan = Ramp(row.isCt, row.dicomWindow);
        const FiniteValues values = FiniteValues::Of(scan);
        const ScanWindow window = ScanWindow::Choose(ImportOptions::Parse(arguments), scan, values);
        // The tables' window goes in as well, so a start that wrongly followed it would show: the
        // bone row still has to give -160 to 240.
        const WindowLevel start = SliceWindowStart::For(scan, window, values);
        EXPECT_NEAR(start.Low(), row.low, 1e-9);
        EXPECT_NEAR(start.High(), row.high, 1e-9);
    }
}

} // namespace
} // namespace Corvane
