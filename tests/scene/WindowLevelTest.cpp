// Window and level in the scan's units: the drag arithmetic, the scene's windows per mode and the
// middle drag on a scan's finer table.
#include "corvane/scene/WindowLevel.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/ValueMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

constexpr int LeftButton = 0;
constexpr int MiddleButton = 1;
constexpr int ButtonDown = 0;

struct DragCase {
    const char* name;
    int dx;
    int dy;
    double level;
    double width;
};

// Over a range of 4096 units a pixel moves the window by 4.
// As 3D Slicer's: sideways the width, up and down the level.
TEST(WindowLevel, DragsMoveTheWidthAcrossAndTheLevelUpAndDownWithinTheirBounds) {
    const WindowLevel start(500.0, 2000.0);
    const DragCase cases[] = {
        {"right widens", 10, 0, 500.0, 2040.0},
        {"left narrows", -25, 0, 500.0, 1900.0},
        {"up raises the level", 0, -5, 520.0, 2000.0},
        {"down lowers it", 0, 5, 480.0, 2000.0},
        {"both at once", 3, -3, 512.0, 2012.0},
        {"the level stops at the range's top", 0, -2000, 3072.0, 2000.0},
        {"and at its bottom", 0, 2000, -1024.0, 2000.0},
        {"the width stops at the narrowest", -1000, 0, 500.0, 2.0},
        {"and at twice the range", 5000, 0, 500.0, 8192.0},
    };
    for (const DragCase& drag : cases) {
        const WindowLevel moved = start.Dragged(drag.dx, drag.dy, -1024.0, 3072.0, 2.0);
        EXPECT_DOUBLE_EQ(moved.Level(), drag.level) << drag.name;
        EXPECT_DOUBLE_EQ(moved.Width(), drag.width) << drag.name;
    }
}

TEST(WindowLevel, TextRoundsToWholeUnitsAndNamesTheUnit) {
    EXPECT_EQ(WindowLevel(500.0, 2000.0).Text("HU"), "W 2000 L 500 HU");
    EXPECT_EQ(WindowLevel(40.4, 399.6).Text("HU"), "W 400 L 40 HU");
    EXPECT_EQ(WindowLevel(-600.0, 1500.0).Text("HU"), "W 1500 L -600 HU");
    EXPECT_EQ(WindowLevel(-0.2, 12.0).Text(""), "W 12 L 0");
    const WindowLevel fromEnds = WindowLevel::FromEnds(-500.0, 1500.0);
    EXPECT_DOUBLE_EQ(fromEnds.Level(), 500.0);
    EXPECT_DOUBLE_EQ(fromEnds.Width(), 2000.0);
    EXPECT_DOUBLE_EQ(fromEnds.Low(), -500.0);
    EXPECT_DOUBLE_EQ(fromEnds.High(), 1500.0);
}

TEST(ValueMapping, CodesAndTableEntriesFollowTheRange) {
    const ValueMapping bytes;
    EXPECT_EQ(bytes.Entries(), 256);
    EXPECT_EQ(bytes.CodesPerEntry(), 1);
    EXPECT_DOUBLE_EQ(bytes.PositionScale(), 255.0);
    EXPECT_DOUBLE_EQ(bytes.EntryOf(50.0), 50.0);
    const ValueMapping words(2, -1024.0, 3071.0, "HU");
    EXPECT_EQ(words.Entries(), ValueMapping::WideEntries);
    EXPECT_EQ(words.CodesPerEntry(), 16);
    EXPECT_DOUBLE_EQ(words.PositionScale(), 65535.0 / 16.0);
    EXPECT_EQ(words.CodeOf(-1024.0), 0);
    EXPECT_EQ(words.CodeOf(-5000.0), 0);
    EXPECT_EQ(words.CodeOf(3071.0), 65535);
    EXPECT_EQ(words.CodeOf(9000.0), 65535);
    EXPECT_EQ(words.CodeOf(std::nan("")), 0);
    EXPECT_NEAR(words.ValueOfCode(words.CodeOf(500.0)), 500.0, 0.05);
    EXPECT_NEAR(words.ValueOfEntry(words.EntryOf(500.0)), 500.0, 1e-9);
    // An entry is 16 codes: under one Hounsfield unit over this range.
    EXPECT_LT(words.ValueOfEntry(1.0) - words.ValueOfEntry(0.0), 1.0);
    EXPECT_THROW(ValueMapping(2, 5.0, 5.0, ""), std::invalid_argument);
    EXPECT_THROW(ValueMapping(3, 0.0, 1.0, ""), std::invalid_argument);
}

GlutWrapper::MouseState Drag(int button, int dx, int dy, bool control) {
    return GlutWrapper::MouseState(button, ButtonDown, 400 + dx, 300 + dy, 400, 300, false,
                                   control);
}

// A CT over -1024 to 3071 HU, opened with the default CT window (-1000 to 500 HU on 0 to 254).
class ScanWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene.SetValueMapping(ValueMapping(2, -1024.0, 3071.0, "HU"));
        m_scene.SetStartWindow(ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"));
        m_scene.SetStartTable(TransferTable::SkinOverBone);
        m_scene.BuildTransferFunction();
    }

    Scene m_scene;
};

TEST_F(ScanWindowTest, TheStartWindowIsTheDefaultDensityWindowSeenThroughTheScansWindow) {
    // Densities 50 and 255 of that window, in Hounsfield units rather than the entries nearest.
    const WindowLevel window = m_scene.GetWindowLevel();
    EXPECT_NEAR(window.Low(), -1000.0 + 50.0 / 254.0 * 1500.0, 1e-9);
    EXPECT_NEAR(window.High(), -1000.0 + 255.0 / 254.0 * 1500.0, 1e-9);
    const double entry = 4095.0 / 4096.0;
    const ValueMapping& mapping = m_scene.GetValueMapping();
    EXPECT_NEAR(mapping.ValueOfEntry(m_scene.GetDensityWindowMin()), window.Low(), entry);
    EXPECT_NEAR(mapping.ValueOfEntry(m_scene.GetDensityWindowMax()), window.High(), entry);
    EXPECT_EQ(m_scene.TableEntries(), 4096);
    EXPECT_FALSE(m_scene.WindowMoved());
}

// A picture applies the view it captured before it draws: the table must stay on the window in
// the scan's units, not fall back to the entries nearest it.
TEST_F(ScanWindowTest, AViewAppliedAgainKeepsTheTableAndTheWindowAsTheyWere) {
    const float* table = m_scene.TransferFunction().get();
    const std::vector<float> before(table, table + 4 * m_scene.TableEntries());
    const WindowLevel window = m_scene.GetWindowLevel();
    m_scene.ApplyView(m_scene.CaptureView());
    EXPECT_EQ(m_scene.GetWindowLevel().Level(), window.Level());
    EXPECT_EQ(m_scene.GetWindowLevel().Width(), window.Width());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m_scene.TransferFunction().get()));
}

TEST_F(ScanWindowTest, ControlLeftDragMovesTheWindowAndNotTheCamera) {
    const Matrix4 view = m_scene.GetViewMatrix();
    const WindowLevel before = m_scene.GetWindowLevel();
    m_scene.HandleMouse(Drag(LeftButton, 10, -5, true), 0.1f);
    const WindowLevel after = m_scene.GetWindowLevel();
    EXPECT_DOUBLE_EQ(after.Width(), before.Width() + 10 * 4095.0 / 1024.0);
    EXPECT_DOUBLE_EQ(after.Level(), before.Level() + 5 * 4095.0 / 1024.0);
    EXPECT_TRUE(m_scene.WindowMoved());
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(m_scene.GetViewMatrix().Data()[index], view.Data()[index]);
    }
    // The table follows the window at once: everything below its new lower end is transparent.
    const int lowest = m_scene.GetDensityWindowMin();
    EXPECT_EQ(m_scene.TransferFunction()[4 * (lowest - 1) + 3], 0.0f);
}

TEST_F(ScanWindowTest, LeftDragWithoutControlStillTurnsTheView) {
    const Matrix4 view = m_scene.GetViewMatrix();
    const int windowMin = m_scene.GetDensityWindowMin();
    m_scene.HandleMouse(Drag(LeftButton, 10, 0, false), 0.1f);
    bool turned = false;
    for (int index = 0; index < 16; ++index) {
        turned = turned || m_scene.GetViewMatrix().Data()[index] != view.Data()[index];
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(m_scene.GetDensityWindowMin(), windowMin);
    EXPECT_FALSE(m_scene.WindowMoved());
}

TEST_F(ScanWindowTest, TheProjectionKeepsAWindowOfItsOwnStartingAtW2000L500) {
    const WindowLevel tableWindow = m_scene.GetWindowLevel();
    m_scene.SelectTable(TransferTable::MaximumIntensity);
    EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"), "W 2000 L 500 HU");
    m_scene.HandleMouse(Drag(LeftButton, 0, -25, true), 0.1f);
    EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"), "W 2000 L 600 HU");
    m_scene.SelectTable(TransferTable::Bone);
    EXPECT_DOUBLE_EQ(m_scene.GetWindowLevel().Level(), tableWindow.Level());
    m_scene.SelectTable(TransferTable::MaximumIntensity);
    EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"), "W 2000 L 600 HU");
    m_scene.Reset();
    EXPECT_EQ(m_scene.GetTable(), TransferTable::SkinOverBone);
    EXPECT_DOUBLE_EQ(m_scene.GetWindowLevel().Level(), tableWindow.Level());
    EXPECT_FALSE(m_scene.WindowMoved());
    m_scene.SelectTable(TransferTable::MaximumIntensity);
    EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"), "W 2000 L 500 HU");
}

TEST_F(ScanWindowTest, MiddleDragMovesTheSameWindowInStepsScaledToTheTable) {
    const int windowMin = m_scene.GetDensityWindowMin();
    const int windowMax = m_scene.GetDensityWindowMax();
    m_scene.HandleMouse(Drag(MiddleButton, -4, 0, false), 0.1f);
    EXPECT_EQ(m_scene.GetDensityWindowMin(), windowMin - 48);
    EXPECT_EQ(m_scene.GetDensityWindowMax(), windowMax - 48);
    EXPECT_TRUE(m_scene.WindowMoved());
    const WindowLevel moved = m_scene.GetWindowLevel();
    EXPECT_NEAR(moved.Low(), m_scene.GetValueMapping().ValueOfEntry(windowMin - 48), 1e-9);
    // A Ctrl drag goes on from where the middle drag left the window: widening it keeps its level.
    m_scene.HandleMouse(Drag(LeftButton, 1, 0, true), 0.1f);
    EXPECT_NEAR(m_scene.GetWindowLevel().Level(), moved.Level(), 1e-9);
}

TEST(DefaultVolumeWindow, TheProjectionSharesTheTablesWindowAndNoUnitIsShown) {
    Scene scene;
    scene.BuildTransferFunction();
    scene.SelectTable(TransferTable::Bone);
    scene.HandleMouse(Drag(MiddleButton, -4, 0, false), 0.1f);
    EXPECT_FALSE(scene.WindowMoved()) << "the middle drag's picture stays as it always was";
    scene.SelectTable(TransferTable::MaximumIntensity);
    EXPECT_EQ(scene.GetDensityWindowMin(), 47);
    EXPECT_EQ(scene.GetDensityWindowMax(), 252);
    EXPECT_EQ(scene.GetWindowLevel().Text(scene.GetValueMapping().Unit()), "W 205 L 150");
    scene.HandleMouse(Drag(LeftButton, 0, -1, true), 0.1f);
    EXPECT_TRUE(scene.WindowMoved());
}

// An 8-bit scan opened by name has bytes for codes, over the same 0 to 255 as the default volume's,
// but its window is in its values like any scan's: the middle drag shows it.
TEST(ByteScanWindow, TheMiddleDragShowsTheWindowAsOnAnyScan) {
    Scene scene;
    scene.SetValueMapping(ValueMapping(1, 0.0, 255.0, ""));
    scene.SetStartWindow(ValueMapping::WindowedBytes(0.0, 255.0, 255, ""));
    scene.SetStartTable(TransferTable::Bone);
    scene.BuildTransferFunction();
    EXPECT_EQ(scene.TableEntries(), 256);
    EXPECT_FALSE(scene.WindowMoved());
    scene.HandleMouse(Drag(MiddleButton, -4, 0, false), 0.1f);
    EXPECT_TRUE(scene.WindowMoved());
}

} // namespace
} // namespace Corvane
