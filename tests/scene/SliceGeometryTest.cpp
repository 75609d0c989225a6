// Slice views: the radiological placement of each plane, the mapping between pane pixels and the
// volume both ways, the crosshair's steps at the volume's ends, the ruler's millimetres with
// unequal spacing, and the letters of the patient's directions.
#include "corvane/scene/Crosshair.h"
#include "corvane/scene/OrientationLabels.h"
#include "corvane/scene/Ruler.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/SliceView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace Corvane {
namespace {

// 4 x 6 x 8 voxels of 2 x 1 x 0.5 mm: 8 mm across x, 6 along y, 4 along z.
const Volume::Size Size = {4, 6, 8};
// Millimetres per voxel along x, y and z. All three differ, so a length computed with another
// axis's spacing comes out wrong.
const Volume::Spacing Spacing = {2.0f, 1.0f, 0.5f};

const SliceOrientation Orientations[] = {SliceOrientation::Axial, SliceOrientation::Coronal,
                                         SliceOrientation::Sagittal};

// x grows toward the patient's right, y toward the back, z toward the feet.
TEST(SliceView, RightIsOnTheViewersLeftFrontAndHeadAreUpAndSagittalLooksFromTheLeft) {
    // Each row steps one voxel along a volume axis and gives the sign of the movement in the pane.
    // Pane y grows upward here, so -1 in screenY means down: in the axial view a step toward the
    // back goes down.
    const struct {
        SliceOrientation orientation;
        int axis;
        int screenX;
        int screenY;
    } cases[] = {
        {SliceOrientation::Axial, 0, -1, 0},   {SliceOrientation::Axial, 1, 0, -1},
        {SliceOrientation::Coronal, 0, -1, 0}, {SliceOrientation::Coronal, 2, 0, -1},
        {SliceOrientation::Sagittal, 1, 1, 0}, {SliceOrientation::Sagittal, 2, 0, -1},
    };
    for (const auto& row : cases) {
        const SliceView view(row.orientation, Size, Spacing, 300, 200);
        // Only the difference between the two pixels counts, so any starting point would do.
        ScanPoint from = {1.0, 2.0, 3.0};
        ScanPoint to = from;
        to[static_cast<std::size_t>(row.axis)] += 1.0;
        const std::array<double, 2> moved = {view.PixelOf(to)[0] - view.PixelOf(from)[0],
                                             view.PixelOf(to)[1] - view.PixelOf(from)[1]};
        const char* name = SliceView::Name(row.orientation);
        // The two comparisons subtract to -1, 0 or 1, the sign of the movement. Anything within
        // 1e-9 counts as none, so rounding cannot pass for a step along the other screen
        // direction.
        EXPECT_EQ((moved[0] > 1e-9) - (moved[0] < -1e-9), row.screenX) << name << " " << row.axis;
        EXPECT_EQ((moved[1] > 1e-9) - (moved[1] < -1e-9), row.screenY) << name << " " << row.axis;
    }
    // The normal is the axis that has no row above for its view: axial shows x and y, so its
    // slices are stacked along z.
    EXPECT_EQ(SliceView::NormalAxis(SliceOrientation::Axial), 2);
    EXPECT_EQ(SliceView::NormalAxis(SliceOrientation::Coronal), 1);
    EXPECT_EQ(SliceView::NormalAxis(SliceOrientation::Sagittal), 0);
}

TEST(SliceView, TheSliceKeepsItsMillimetresAndFitsItsPaneCentred) {
    // The sides are voxels times spacing, in millimetres: the sagittal picture is 6 * 1 = 6 across
    // y and 8 * 0.5 = 4 up z.
    const struct {
        SliceOrientation orientation;
        double across;
        double upward;
    } cases[] = {{SliceOrientation::Axial, 8.0, 6.0},
                 {SliceOrientation::Coronal, 8.0, 4.0},
                 {SliceOrientation::Sagittal, 6.0, 4.0}};
    for (const auto& row : cases) {
        // A wide pane, a tall one and a single pixel make different sides the limit. The axial 8 :
        // 6 picture fills the height of 300 x 200 at about 266.7 x 200, but the width of 100 x 400
        // at 100 x 75.
        for (const auto& pane : {std::array<int, 2>{300, 200}, std::array<int, 2>{100, 400},
                                 std::array<int, 2>{1, 1}}) {
            const SliceView view(row.orientation, Size, Spacing, pane[0], pane[1]);
            EXPECT_NEAR(view.PictureWidth() / view.PictureHeight(), row.across / row.upward, 1e-9);
            EXPECT_TRUE(std::fabs(view.PictureWidth() - pane[0]) < 1e-9 ||
                        std::fabs(view.PictureHeight() - pane[1]) < 1e-9);
            EXPECT_LE(view.PictureWidth(), pane[0] + 1e-9);
            EXPECT_LE(view.PictureHeight(), pane[1] + 1e-9);
            // Twice the left margin plus the width gives the pane only if both margins are equal;
            // likewise from the bottom. For the axial picture in 100 x 400, 2 * 162.5 + 75 = 400.
            EXPECT_NEAR(2.0 * view.PictureLeft() + view.PictureWidth(), pane[0], 1e-9);
            EXPECT_NEAR(2.0 * view.PictureBottom() + view.PictureHeight(), pane[1], 1e-9);
        }
    }
}

TEST(SliceView, PixelsAndPointsMapBothWaysAndTheEdgesAreTheVoxelsOuterFaces) {
    for (const SliceOrientation orientation : Orientations) {
        const SliceView view(orientation, Size, Spacing, 333, 222);
        const std::size_t normal = static_cast<std::size_t>(view.NormalAxis());
        // Voxel centres lie at whole numbers, so these are the first and last voxels' centres, a
        // point between centres, and the outer corner half a voxel before the first.
        for (const ScanPoint& point : {ScanPoint{0.0, 0.0, 0.0}, ScanPoint{3.0, 5.0, 7.0},
                                       ScanPoint{1.25, 4.5, 2.75}, ScanPoint{-0.5, -0.5, -0.5}}) {
            const std::array<double, 2> pixel = view.PixelOf(point);
            // A pixel fixes only the two axes in the picture, so the coordinate along the normal
            // has to be handed back in for the round trip.
            const ScanPoint back = view.PointAt(pixel[0], pixel[1], point[normal]);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(back[axis], point[axis], 1e-9) << SliceView::Name(orientation);
            }
        }
        // The picture's lower-left corner is an outer corner of the volume: texture 0 or 1.
        const ScanPoint corner =
            view.TextureCoordinate(view.PointAt(view.PictureLeft(), view.PictureBottom(), 0.0));
        // Which end of the texture lies at the left depends on the view: axial x grows toward the
        // left of the picture, so its left edge is 1, while sagittal y grows to the right and
        // starts at 0.
        EXPECT_NEAR(corner[static_cast<std::size_t>(view.RightAxis())],
                    view.RightIncreasing() ? 0.0 : 1.0, 1e-9);
        EXPECT_NEAR(corner[static_cast<std::size_t>(view.UpAxis())],
                    view.UpIncreasing() ? 0.0 : 1.0, 1e-9);
        // Slice 0 is sampled at its centre, half a voxel in: 0.5 / 8 = 0.0625 for the axial view.
        EXPECT_NEAR(corner[normal], 0.5 / Size[normal], 1e-9);
    }
}

TEST(SliceView, TheCaptionCountsSlicesFromOneAndMillimetresFromTheFirst) {
    const SliceView axial(SliceOrientation::Axial, Size, Spacing, 10, 10);
    // Slice indexes start at 0, so index 3 is captioned 4, and its position is 3 * 0.5 = 1.5 mm
    // from slice 0.
    EXPECT_EQ(axial.Title(3), "Axial 4/8");
    EXPECT_EQ(axial.Position(3), "1.5 mm");
    const SliceView coronal(SliceOrientation::Coronal, Size, Spacing, 10, 10);
    EXPECT_EQ(coronal.Title(0), "Coronal 1/6");
    EXPECT_EQ(coronal.Position(0), "0.0 mm");
    const SliceView sagittal(SliceOrientation::Sagittal, Size, Spacing, 10, 10);
    EXPECT_EQ(sagittal.Title(3), "Sagittal 4/4");
    EXPECT_EQ(sagittal.Position(3), "6.0 mm");
}

TEST(Crosshair, StartsAtTheCentreRoundsToVoxelsAndStopsAtTheEnds) {
    Crosshair crosshair(Size);
    // The centre is the size halved in whole numbers: 4, 6, 8 give 2, 3, 4, and below an axis of 5
    // gives 2 and an axis of 1 gives 0.
    EXPECT_EQ(crosshair.Point(), (Crosshair::Voxel{2, 3, 4}));
    EXPECT_EQ(Crosshair::Centre({1, 1, 5}), (Crosshair::Voxel{0, 0, 2}));
    crosshair.MoveTo({0.49, 4.51, -3.0});
    EXPECT_EQ(crosshair.Point(), (Crosshair::Voxel{0, 5, 0}));
    // Rounding alone would take 7.6 to 8, one past the last slice, so the result is also held to
    // the range 0 to 7.
    crosshair.MoveTo({99.0, 5.4, 7.6});
    EXPECT_EQ(crosshair.Point(), (Crosshair::Voxel{3, 5, 7}));
    // A NaN cannot be rounded to a voxel; x ends at 3, where it already was. Infinity stops at the
    // last slice like any value that is too large.
    crosshair.MoveTo({std::nan(""), 1.0, HUGE_VAL});
    EXPECT_EQ(crosshair.Point(), (Crosshair::Voxel{3, 1, 7}));
    // The wheel's steps: one voxel a notch, none past the first or the last slice.
    EXPECT_FALSE(crosshair.Step(2, 1));
    EXPECT_TRUE(crosshair.Step(2, -1));
    EXPECT_EQ(crosshair.Point()[2], 6);
    // Step reports whether the point moved, not whether it went the full distance: from 6, five
    // steps stop at 7 and still return true.
    EXPECT_TRUE(crosshair.Step(2, 5));
    EXPECT_EQ(crosshair.Point()[2], 7);
    EXPECT_TRUE(crosshair.Step(2, -100));
    EXPECT_EQ(crosshair.Point()[2], 0);
    EXPECT_FALSE(crosshair.Step(2, -1));
    EXPECT_EQ(crosshair.Point(), (Crosshair::Voxel{3, 1, 0}));
    // With one voxel on an axis the first slice is also the last, so neither direction has room.
    Crosshair single({1, 1, 1});
    EXPECT_FALSE(single.Step(0, 1));
    EXPECT_FALSE(single.Step(1, -1));
}

TEST(Ruler, MeasuresMillimetresWithTheSpacingOfEachAxis) {
    Ruler ruler(Spacing);
    EXPECT_EQ(ruler.LengthMillimetres(), 0.0);
    // Extending before a start makes no line, and the length stays at 0.
    ruler.Extend({1.0, 1.0, 1.0});
    EXPECT_FALSE(ruler.GetLine().has_value());
    ruler.Start(SliceOrientation::Coronal, {0.0, 2.0, 0.0});
    ruler.Extend({3.0, 2.0, 4.0});
    // 3 voxels of 2 mm across, 4 of 0.5 mm down: 6 and 2 mm.
    EXPECT_NEAR(ruler.LengthMillimetres(), std::sqrt(40.0), 1e-12);
    EXPECT_EQ(ruler.LengthText(), "6.3 mm");
    // A new start replaces the earlier line together with its orientation. The end may lie between
    // voxels: 2.5 voxels of 1 mm along y measure 2.5 mm.
    ruler.Start(SliceOrientation::Axial, {1.0, 0.0, 3.0});
    ruler.Extend({1.0, 2.5, 3.0});
    EXPECT_NEAR(ruler.LengthMillimetres(), 2.5, 1e-12);
    EXPECT_EQ(ruler.GetLine()->orientation, SliceOrientation::Axial);
    ruler.Clear();
    EXPECT_EQ(ruler.LengthMillimetres(), 0.0);
}

// Joins the edge letters in the order right, top, left, bottom, so "LARP" has L at the right edge,
// A at the top, R at the left and P at the bottom.
std::string Letters(const OrientationLabels::Edges& edges) {
    return {edges.right, edges.top, edges.left, edges.bottom};
}

TEST(OrientationLabels, SliceViewsAndTheVolumeAsTheCameraTurns) {
    EXPECT_EQ(Letters(OrientationLabels::ForSlice(SliceOrientation::Axial)), "LARP");
    EXPECT_EQ(Letters(OrientationLabels::ForSlice(SliceOrientation::Coronal)), "LSRI");
    EXPECT_EQ(Letters(OrientationLabels::ForSlice(SliceOrientation::Sagittal)), "PSAI");
    // Turns are in degrees. A quarter turn brings up the letters of another side: -90 horizontally
    // gives those of the sagittal slice and 90 vertically those of the axial one, while 180 only
    // swaps left and right.
    const struct {
        float horizontal;
        float vertical;
        const char* letters;
    } cases[] = {
        // The first view shows the face, the patient's right on the viewer's left.
        {0.0f, 0.0f, "LSRI"},
        // Its front turned to the right, or up; 40 degrees still leave the first letters.
        {90.0f, 0.0f, "ASPI"},
        {-90.0f, 0.0f, "PSAI"},
        {0.0f, 90.0f, "LARP"},
        {40.0f, 0.0f, "LSRI"},
        {180.0f, 0.0f, "RSLI"},
    };
    for (const auto& row : cases) {
        // A fresh scene for each row keeps turns from adding up. No row turns both ways, so the
        // order of the two calls does not matter.
        Scene scene;
        scene.TurnHorizontally(row.horizontal);
        scene.TurnVertically(row.vertical);
        // Both matrices are needed: the model matrix places the volume's axes in the world, and
        // the view matrix carries the camera's turn.
        EXPECT_EQ(
            Letters(OrientationLabels::ForVolume(scene.GetViewMatrix(), scene.GetModelMatrix())),
            row.letters)
            << row.horizontal << ", " << row.vertical;
    }
}

} // namespace
} // namespace Corvane
