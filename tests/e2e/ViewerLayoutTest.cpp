// The slice views in the real viewer on a CT scan of unequal spacing, driven with xdotool: four-up
// from the command line, a click in the axial view moving the crosshair's lines in the coronal and
// sagittal views, and l cycling the layouts.
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "ViewerSession.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace Corvane::Testing {
namespace {

// Window rows count from the bottom; in four-up the panes are 399 x 299 with a 2-pixel border.
const int PaneWidth = 399;
const int PaneHeight = 299;
const int BorderColumn = 399;

// A head of soft tissue in a shell of bone, in Hounsfield units, its nose toward the front
// (LPS -y); 64 x 72 x 48 voxels of 1 x 1 x 2.5 mm.
SyntheticScan HeadScan() {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {64, 72, 48}, {1.0, 1.0, 2.5}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0});
    return SyntheticScan(geometry, [](const VolumeGeometry::Vector& point) {
        const double reach =
            std::sqrt(point[0] * point[0] / (28.0 * 28.0) + point[1] * point[1] / (32.0 * 32.0) +
                      point[2] * point[2] / (55.0 * 55.0));
        const bool nose = std::fabs(point[0]) < 4.0 && point[1] < -28.0 && point[1] > -35.0 &&
                          std::fabs(point[2]) < 10.0;
        if (reach > 1.0 && !nose) {
            return -1000.0f;
        }
        return reach > 0.82 && reach < 0.92 ? 900.0f : 40.0f;
    });
}

bool Near(double value, double expected) {
    return std::fabs(value - expected) < 0.06;
}

bool IsBorder(const Image::Rgb& pixel) {
    return Near(pixel.red, 0.35) && Near(pixel.green, 0.35) && Near(pixel.blue, 0.35);
}

bool IsBackground(const Image::Rgb& pixel) {
    return Near(pixel.red, 0.5) && Near(pixel.green, 0.5) && Near(pixel.blue, 0.7);
}

// The sagittal plane's line is yellow, the coronal plane's green.
bool IsSagittalLine(const Image::Rgb& pixel) {
    return Near(pixel.red, 1.0) && Near(pixel.green, 0.9) && Near(pixel.blue, 0.3);
}

bool IsCoronalLine(const Image::Rgb& pixel) {
    return Near(pixel.red, 0.4) && Near(pixel.green, 0.85) && Near(pixel.blue, 0.4);
}

// The column of a pane that holds most pixels of the colour; -1 when none holds 50.
int LineColumn(const Image& window, int left, const std::function<bool(const Image::Rgb&)>& is) {
    int best = -1;
    int bestCount = 49;
    for (int x = left; x < left + PaneWidth; ++x) {
        int count = 0;
        for (int y = 0; y < PaneHeight; ++y) {
            count += is(window.At(x, y)) ? 1 : 0;
        }
        if (count > bestCount) {
            best = x;
            bestCount = count;
        }
    }
    return best;
}

int CountPixels(const Image& window, const std::function<bool(const Image::Rgb&)>& is) {
    int count = 0;
    for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            count += is(window.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

class ViewerLayoutTest : public ::testing::Test {
protected:
    ViewerLayoutTest() : m_session(m_directory.Path()) {
        m_directory.CopyShaders();
        m_scan =
            SyntheticScanWriter::Write(HeadScan(), ScanFormat::Nrrd, m_directory.Path() / "head");
    }

    TemporaryWorkingDirectory m_directory;
    ViewerSession m_session;
    std::filesystem::path m_scan;
};

TEST_F(ViewerLayoutTest, AClickInTheAxialViewMovesTheLinesOfTheOthersAndLCyclesTheLayouts) {
    m_session.StartWithArguments({m_scan.string(), "--ct", "--layout", "quad"});
    const Image first = m_session.WaitUntil(
        [](const Image& window) {
            return IsBorder(window.At(BorderColumn, 100)) &&
                   LineColumn(window, BorderColumn + 2, IsSagittalLine) >= 0 &&
                   LineColumn(window, 0, IsCoronalLine) >= 0 && IsBackground(window.At(795, 590));
        },
        "four-up with the crosshair's lines");
    const int sagittalLine = LineColumn(first, BorderColumn + 2, IsSagittalLine);
    const int coronalLine = LineColumn(first, 0, IsCoronalLine);

    // Up and to the left of the axial view's centre: toward the patient's right and front, which
    // the coronal and the sagittal views both show further left.
    m_session.Xdotool({"mousemove", "150", "100", "click", "1"});
    const Image moved = m_session.WaitUntil(
        [sagittalLine, coronalLine](const Image& window) {
            const int sagittal = LineColumn(window, BorderColumn + 2, IsSagittalLine);
            const int coronal = LineColumn(window, 0, IsCoronalLine);
            return sagittal >= 0 && coronal >= 0 && sagittal < sagittalLine - 20 &&
                   coronal < coronalLine - 20;
        },
        "the lines moved left from columns " + std::to_string(sagittalLine) + " and " +
            std::to_string(coronalLine));
    EXPECT_TRUE(IsBorder(moved.At(BorderColumn, 100)));

    // Each slice view alone fills the window: no border, no 3D background. Then the 3D view again.
    for (const char* layout : {"axial", "coronal", "sagittal"}) {
        m_session.Xdotool({"key", "l"});
        m_session.WaitUntil(
            [](const Image& window) {
                return !IsBorder(window.At(BorderColumn, 100)) &&
                       !IsBorder(window.At(BorderColumn, 500)) &&
                       CountPixels(window, IsBackground) == 0;
            },
            std::string("the ") + layout + " view alone");
    }
    m_session.Xdotool({"key", "l"});
    m_session.WaitUntil(
        [](const Image& window) {
            return IsBackground(window.At(5, 5)) && IsBackground(window.At(795, 590)) &&
                   CountPixels(window, IsSagittalLine) == 0;
        },
        "the single 3D view");
    EXPECT_EQ(m_session.ErrorOutput(), "");
}

} // namespace
} // namespace Corvane::Testing
