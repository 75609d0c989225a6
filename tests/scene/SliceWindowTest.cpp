// The slice views' window apart from the 3D view's: where it starts, what moves it (a Ctrl drag in
// a slice view, never the 3D view's drags), what the slice shader gets, and the default volume,
// whose slices follow the density window until they are given a window of their own.
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/ViewRequest.h"
#include "corvane/scene/WindowLevel.h"
#include "corvane/volume/ValueMapping.h"

#include <gtest/gtest.h>

#include <array>

namespace Corvane {
namespace {

constexpr int LeftButton = 0;
constexpr int MiddleButton = 1;
constexpr int ButtonDown = 0;
constexpr int ButtonUp = 1;

GlutWrapper::MouseState Drag(int button, int dx, int dy, bool control) {
    return GlutWrapper::MouseState(button, ButtonDown, 400 + dx, 300 + dy, 400, 300, false,
                                   control);
}

// A CT over -1024 to 3071 HU opened with the default CT window, its slices at W 400 L 40.
class ScanSliceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene.SetValueMapping(ValueMapping(2, -1024.0, 3071.0, "HU"));
        m_scene.SetStartWindow(ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"));
        m_scene.SetStartSliceWindow(WindowLevel(40.0, 400.0));
        m_scene.SetStartTable(TransferTable::SkinOverBone);
        m_scene.BuildTransferFunction();
    }

    Scene m_scene;
};

// One pixel is 4095 / 1024 HU over this range.
TEST_F(ScanSliceWindowTest, EachDragMovesItsOwnWindowOnly) {
    const WindowLevel table = m_scene.GetWindowLevel();
    const double perPixel = 4095.0 / 1024.0;
    m_scene.DragSliceWindow(10, -5);
    ASSERT_TRUE(m_scene.SliceWindow());
    EXPECT_DOUBLE_EQ(m_scene.SliceWindow()->Width(), 400.0 + 10 * perPixel);
    EXPECT_DOUBLE_EQ(m_scene.SliceWindow()->Level(), 40.0 + 5 * perPixel);
    EXPECT_EQ(m_scene.GetWindowLevel().Level(), table.Level());
    EXPECT_EQ(m_scene.GetWindowLevel().Width(), table.Width());
    EXPECT_FALSE(m_scene.WindowMoved());

    const WindowLevel slices = *m_scene.SliceWindow();
    m_scene.HandleMouse(Drag(LeftButton, -10, 3, true), 0.1f);
    m_scene.HandleMouse(Drag(MiddleButton, -4, 0, false), 0.1f);
    EXPECT_NE(m_scene.GetWindowLevel().Level(), table.Level());
    EXPECT_EQ(m_scene.SliceWindow()->Level(), slices.Level());
    EXPECT_EQ(m_scene.SliceWindow()->Width(), slices.Width());

    m_scene.Reset();
    EXPECT_EQ(m_scene.SliceWindow()->Level(), 40.0);
    EXPECT_EQ(m_scene.SliceWindow()->Width(), 400.0);
    EXPECT_DOUBLE_EQ(m_scene.GetWindowLevel().Level(), table.Level());
}

TEST_F(ScanSliceWindowTest, TheSliceShaderGetsTheWindowsEndsAsTablePositions) {
    const ValueMapping& mapping = m_scene.GetValueMapping();
    const std::array<float, 2> positions = m_scene.SliceWindowPositions();
    EXPECT_FLOAT_EQ(positions[0], static_cast<float>(mapping.EntryOf(-160.0)));
    EXPECT_FLOAT_EQ(positions[1], static_cast<float>(mapping.EntryOf(240.0)));
    EXPECT_NE(positions[0], static_cast<float>(m_scene.GetDensityWindowMin()));
}

TEST_F(ScanSliceWindowTest, AViewKeepsTheSliceWindowAndAnOlderViewLeavesItAsItIs) {
    m_scene.DragSliceWindow(0, -25);
    const ViewSettings saved = m_scene.CaptureView();
    ASSERT_TRUE(saved.sliceWindow);
    m_scene.Reset();
    m_scene.ApplyView(saved);
    EXPECT_EQ(m_scene.SliceWindow()->Level(), saved.sliceWindow->Level());
    ViewSettings older = saved;
    older.sliceWindow.reset();
    m_scene.Reset();
    m_scene.ApplyView(older);
    EXPECT_EQ(m_scene.SliceWindow()->Level(), 40.0);
}

TEST_F(ScanSliceWindowTest, SliceWindowAskedForBecomesTheOneTheResetReturnsTo) {
    ViewRequest request;
    request.sliceWindow = WindowLevel::FromEnds(-450.0, 1050.0);
    request.ApplyTo(m_scene);
    m_scene.DragSliceWindow(40, 40);
    m_scene.Reset();
    EXPECT_EQ(m_scene.SliceWindow()->Text("HU"), "W 1500 L 300 HU");
}

// The default volume's slices keep showing the density window, middle drag included, until a drag
// in a slice view gives them their own, which goes on from where they were.
TEST(DefaultVolumeSliceWindow, SlicesFollowTheDensityWindowUntilTheyGetTheirOwn) {
    Scene scene;
    scene.BuildTransferFunction();
    EXPECT_FALSE(scene.SliceWindow());
    EXPECT_EQ(scene.SliceWindowPositions(), (std::array<float, 2>{50.0f, 255.0f}));
    scene.HandleMouse(Drag(MiddleButton, -4, 0, false), 0.1f);
    EXPECT_EQ(scene.SliceWindowPositions(), (std::array<float, 2>{47.0f, 252.0f}));
    scene.DragSliceWindow(0, -4);
    ASSERT_TRUE(scene.SliceWindow());
    EXPECT_DOUBLE_EQ(scene.SliceWindow()->Level(), 149.5 + 4 * 255.0 / 1024.0);
    scene.HandleMouse(Drag(MiddleButton, 4, 0, false), 0.1f);
    EXPECT_DOUBLE_EQ(scene.SliceWindow()->Level(), 149.5 + 4 * 255.0 / 1024.0);
    scene.Reset();
    EXPECT_FALSE(scene.SliceWindow());
    EXPECT_EQ(scene.SliceWindowPositions(), (std::array<float, 2>{50.0f, 255.0f}));
}

GlutWrapper::MouseState Pointer(int state, int x, int y, bool shift, bool control) {
    return GlutWrapper::MouseState(LeftButton, state, x, y, x, y, shift, control);
}

// In four-up the axial view is the top-left pane: a Ctrl drag there is the slice window's, with
// or without Shift, and leaves the crosshair and the ruler; without Ctrl it moves the crosshair.
TEST(LinkedViewsSliceWindow, ACtrlDragInASliceViewIsTheWindowsAndLeavesTheCrosshair) {
    const struct {
        const char* name;
        bool shift;
        bool control;
        bool windowing;
        bool crosshairMoves;
    } cases[] = {
        {"left drag", false, false, false, true},
        {"Ctrl + left drag", false, true, true, false},
        {"Ctrl + Shift + left drag", true, true, true, false},
    };
    for (const auto& drag : cases) {
        SCOPED_TRACE(drag.name);
        LinkedViews views;
        views.Resize(800, 600);
        views.SetVolume({100, 200, 50}, {1.0f, 1.0f, 1.0f});
        views.SetLayout(ViewLayout::Quad);
        const Crosshair::Voxel centre = views.GetCrosshair().Point();
        EXPECT_TRUE(views.HandleMouse(Pointer(ButtonDown, 150, 100, drag.shift, drag.control)));
        EXPECT_EQ(views.WindowingSlices(), drag.windowing);
        EXPECT_TRUE(views.HandleMouse(Pointer(ButtonDown, 170, 60, drag.shift, drag.control)));
        EXPECT_EQ(views.WindowingSlices(), drag.windowing);
        EXPECT_EQ(views.GetCrosshair().Point() != centre, drag.crosshairMoves);
        EXPECT_FALSE(views.GetRuler().GetLine().has_value());
        EXPECT_TRUE(views.HandleMouse(Pointer(ButtonUp, 170, 60, drag.shift, drag.control)));
        EXPECT_FALSE(views.WindowingSlices());
    }
    // Over the 3D view (top right) a Ctrl drag stays the scene's.
    LinkedViews views;
    views.Resize(800, 600);
    views.SetVolume({100, 200, 50}, {1.0f, 1.0f, 1.0f});
    views.SetLayout(ViewLayout::Quad);
    EXPECT_FALSE(views.HandleMouse(Pointer(ButtonDown, 600, 100, false, true)));
    EXPECT_FALSE(views.WindowingSlices());
}

} // namespace
} // namespace Corvane
