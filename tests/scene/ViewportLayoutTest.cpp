// Layouts: every window size splits into panes that do not overlap and leave only the borders;
// pointer events reach the view they start in.
#include "corvane/scene/ViewportLayout.h"
#include "corvane/scene/LinkedViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Corvane {
namespace {

const std::vector<ViewLayout> AllLayouts = {ViewLayout::Single, ViewLayout::Quad, ViewLayout::Axial,
                                            ViewLayout::Coronal, ViewLayout::Sagittal};

// How many panes and borders cover each pixel of the window.
std::vector<int> Coverage(ViewLayout layout, int width, int height) {
    std::vector<int> covered(static_cast<std::size_t>(width * height), 0);
    std::vector<ViewportLayout::Rectangle> areas;
    for (const ViewportLayout::Pane& pane : ViewportLayout::Panes(layout, width, height)) {
        areas.push_back(pane);
    }
    for (const ViewportLayout::Rectangle& border : ViewportLayout::Borders(layout, width, height)) {
        areas.push_back(border);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (const ViewportLayout::Rectangle& area : areas) {
                covered[static_cast<std::size_t>(y * width + x)] += area.Contains(x, y) ? 1 : 0;
            }
        }
    }
    return covered;
}

TEST(ViewportLayout, EveryWindowSizeIsCoveredOnceByPanesAndBorders) {
    for (const ViewLayout layout : AllLayouts) {
        for (const int width : {1, 2, 3, 4, 5, 64, 799, 800, 801}) {
            for (const int height : {1, 3, 4, 600, 601}) {
                const std::vector<int> covered = Coverage(layout, width, height);
                EXPECT_TRUE(std::all_of(covered.begin(), covered.end(),
                                        [](int count) { return count == 1; }))
                    << ViewportLayout::Name(layout) << " " << width << "x" << height;
            }
        }
    }
}

TEST(ViewportLayout, FourUpPutsAxialAndTheVolumeOnTopSagittalAndCoronalBelow) {
    const std::vector<ViewportLayout::Pane> panes =
        ViewportLayout::Panes(ViewLayout::Quad, 801, 601);
    ASSERT_EQ(panes.size(), 4u);
    const auto find = [&panes](std::optional<SliceOrientation> slice) {
        return *std::find_if(panes.begin(), panes.end(), [slice](const ViewportLayout::Pane& pane) {
            return pane.slice == slice;
        });
    };
    const ViewportLayout::Pane volume = find(std::nullopt);
    const ViewportLayout::Pane axial = find(SliceOrientation::Axial);
    const ViewportLayout::Pane sagittal = find(SliceOrientation::Sagittal);
    const ViewportLayout::Pane coronal = find(SliceOrientation::Coronal);
    EXPECT_EQ(panes.front().slice, std::nullopt);
    EXPECT_EQ(axial.left, 0);
    EXPECT_EQ(sagittal.left, 0);
    EXPECT_EQ(sagittal.bottom, 0);
    EXPECT_EQ(coronal.bottom, 0);
    EXPECT_EQ(volume.left, axial.width + ViewportLayout::BorderPixels);
    EXPECT_EQ(volume.bottom, sagittal.height + ViewportLayout::BorderPixels);
    EXPECT_EQ(volume.left + volume.width, 801);
    EXPECT_EQ(volume.bottom + volume.height, 601);
    // As even as whole pixels allow.
    EXPECT_LE(std::abs(volume.width - axial.width), 1);
    EXPECT_LE(std::abs(volume.height - coronal.height), 1);
    EXPECT_TRUE(ViewportLayout::Panes(ViewLayout::Axial, 800, 600).front().slice ==
                SliceOrientation::Axial);
}

TEST(ViewportLayout, PointerRowsCountFromTheTopAndBordersBelongToNoPane) {
    // 800 x 600: columns 0-398 and 401-799, rows from the bottom 0-298 and 301-599.
    const struct {
        int x;
        int y;
        std::optional<SliceOrientation> slice;
        bool inPane;
    } cases[] = {
        {0, 0, SliceOrientation::Axial, true},
        {398, 298, SliceOrientation::Axial, true},
        {401, 0, std::nullopt, true},
        {0, 599, SliceOrientation::Sagittal, true},
        {799, 599, SliceOrientation::Coronal, true},
        {399, 100, std::nullopt, false},
        {100, 300, std::nullopt, false},
        {800, 10, std::nullopt, false},
    };
    for (const auto& row : cases) {
        const std::optional<ViewportLayout::Pane> pane =
            ViewportLayout::PaneAtPointer(ViewLayout::Quad, 800, 600, row.x, row.y);
        ASSERT_EQ(pane.has_value(), row.inPane) << row.x << "," << row.y;
        if (pane) {
            EXPECT_EQ(pane->slice, row.slice) << row.x << "," << row.y;
        }
    }
}

TEST(ViewportLayout, LCyclesEveryLayoutAndNamesReadBack) {
    ViewLayout layout = ViewLayout::Single;
    std::vector<ViewLayout> seen;
    for (std::size_t press = 0; press < AllLayouts.size(); ++press) {
        seen.push_back(layout);
        EXPECT_EQ(ViewportLayout::FromName(ViewportLayout::Name(layout)), layout);
        layout = ViewportLayout::Next(layout);
    }
    EXPECT_EQ(seen, AllLayouts);
    EXPECT_EQ(layout, ViewLayout::Single);
    EXPECT_EQ(ViewportLayout::FromName("Quad"), std::nullopt);
    EXPECT_EQ(ViewportLayout::FromName(""), std::nullopt);
}

GlutWrapper::MouseState Pointer(int button, int state, int x, int y, bool shift = false) {
    return GlutWrapper::MouseState(button, state, x, y, x, y, shift);
}

const int Left = 0;
const int Middle = 1;
const int Down = 0;
const int Up = 1;

// A 100 x 200 x 50 volume of 1 mm voxels in an 800 x 600 four-up window: the axial pane
// (399 x 299, from the top-left corner) shows 100 x 200 mm at 1.495 pixels per millimetre.
LinkedViews QuadViews() {
    LinkedViews views;
    views.Resize(800, 600);
    views.SetVolume({100, 200, 50}, {1.0f, 1.0f, 1.0f});
    views.SetLayout(ViewLayout::Quad);
    return views;
}

TEST(LinkedViews, ASliceViewTakesItsClicksAndDragsAndLeavesTheRestToTheScene) {
    LinkedViews views = QuadViews();
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{50, 100, 25}));
    // The axial picture's centre column and row: the centre voxel.
    EXPECT_TRUE(views.HandleMouse(Pointer(Left, Down, 199, 149)));
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{50, 100, 25}));
    // Dragging toward the top-left: toward the patient's right (higher x) and the front.
    EXPECT_TRUE(views.HandleMouse(Pointer(Left, Down, 199 - 30, 149 - 60)));
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{70, 59, 25}));
    // The drag stays with the axial view beyond its pane, and the crosshair within the volume.
    EXPECT_TRUE(views.HandleMouse(Pointer(Left, Down, 700, 599)));
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{0, 199, 25}));
    EXPECT_TRUE(views.HandleMouse(Pointer(Left, Up, 700, 599)));
    // Over the 3D view the left button and the wheel are the scene's; the middle button always.
    EXPECT_FALSE(views.HandleMouse(Pointer(Left, Down, 600, 100)));
    EXPECT_FALSE(views.HandleMouse(Pointer(Left, Down, 100, 100)));
    EXPECT_FALSE(views.HandleMouse(Pointer(Left, Up, 100, 100)));
    EXPECT_FALSE(views.HandleMouse(Pointer(Middle, Down, 100, 100)));
    EXPECT_FALSE(views.HandleMouse(Pointer(Middle, Up, 100, 100)));
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{0, 199, 25}));
    views.HandleMouse(Pointer(Left, Up, 600, 100));
    EXPECT_FALSE(views.StepSliceAtPointer(1));
    // The sagittal pane (bottom left) moves y and z; the wheel there moves x, toward the left.
    views.HandleMouse(Pointer(Left, Up, 199, 449));
    EXPECT_TRUE(views.StepSliceAtPointer(3));
    EXPECT_EQ(views.GetCrosshair().Point()[0], 0);
    EXPECT_TRUE(views.StepSliceAtPointer(-3));
    EXPECT_EQ(views.GetCrosshair().Point()[0], 3);
}

TEST(LinkedViews, ShiftDragsMeasureInTheirPlaneAndLeaveTheCrosshair) {
    LinkedViews views = QuadViews();
    views.HandleMouse(Pointer(Left, Down, 199, 149, true));
    views.HandleMouse(Pointer(Left, Down, 199, 149 + 30, true));
    views.HandleMouse(Pointer(Left, Up, 199, 149 + 30, true));
    ASSERT_TRUE(views.GetRuler().GetLine().has_value());
    EXPECT_EQ(views.GetRuler().GetLine()->orientation, SliceOrientation::Axial);
    EXPECT_NEAR(views.GetRuler().LengthMillimetres(), 30.0 * 200.0 / 299.0, 1e-9);
    EXPECT_EQ(views.GetCrosshair().Point(), (Crosshair::Voxel{50, 100, 25}));
    views.ClearRuler();
    EXPECT_FALSE(views.GetRuler().GetLine().has_value());
}

TEST(LinkedViews, AViewCarriesTheLayoutAndTheCrosshairAndOldViewsMeanTheCentre) {
    LinkedViews views = QuadViews();
    views.MoveCrosshair({3.0, 4.0, 5.0});
    ViewSettings view;
    views.Capture(view);
    EXPECT_EQ(view.layout, ViewLayout::Quad);
    LinkedViews restored;
    restored.SetVolume({100, 200, 50}, {1.0f, 1.0f, 1.0f});
    restored.Apply(view);
    EXPECT_EQ(restored.GetLayout(), ViewLayout::Quad);
    EXPECT_EQ(restored.GetCrosshair().Point(), (Crosshair::Voxel{3, 4, 5}));
    restored.Apply(ViewSettings());
    EXPECT_EQ(restored.GetLayout(), ViewLayout::Single);
    EXPECT_EQ(restored.GetCrosshair().Point(), (Crosshair::Voxel{50, 100, 25}));
    // Saved with a larger scan: the nearest voxel of this one.
    view.crosshair = std::array<int, 3>{500, 4, 5};
    restored.Apply(view);
    EXPECT_EQ(restored.GetCrosshair().Point(), (Crosshair::Voxel{99, 4, 5}));
}

} // namespace
} // namespace Corvane
