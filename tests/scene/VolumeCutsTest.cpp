// The crop box's handles and drags and the clip plane, as the viewer's own view shows them.
#include "SceneExpectations.h"

#include "corvane/scene/ClipPlane.h"
#include "corvane/scene/CropBoxHandles.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/VolumeCuts.h"
#include "corvane/window/MouseState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Corvane {
namespace {

using SceneTest::ExpectVectorNear;

const int Width = 800;
const int Height = 600;
const int LeftButton = 0;
const int Down = 0;
const int Up = 1;
const std::array<int, 3> Voxels = {128, 256, 256};

// The renderer's projection: 45 degrees, aspect 4/3, near 0.1, far 1000.
Matrix4 ModelToClip(const Scene& scene) {
    Matrix4 projection;
    projection.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    return projection * scene.GetViewMatrix() * scene.GetModelMatrix();
}

class VolumeCutsTest : public ::testing::Test {
protected:
    VolumeCutsTest() { m_cuts.SetVolume(Vector3(0, 0, 0), Vector3(1, 1, 1), Voxels); }

    CropBoxHandles Handles() const { return m_cuts.Handles(ModelToClip(m_scene), Width, Height); }

    // A left press at the pointer, then moves to each point; the results of HandleMouse.
    bool Press(int x, int y, bool shift = false) {
        m_mouse = GlutWrapper::MouseState(LeftButton, Down, x, y, m_mouse.x, m_mouse.y, shift);
        return m_cuts.HandleMouse(m_mouse, Handles());
    }
    bool MoveTo(int x, int y) {
        m_mouse =
            GlutWrapper::MouseState(LeftButton, Down, x, y, m_mouse.x, m_mouse.y, m_mouse.shift);
        return m_cuts.HandleMouse(m_mouse, Handles());
    }
    bool Release() {
        m_mouse = GlutWrapper::MouseState(LeftButton, Up, m_mouse.x, m_mouse.y, m_mouse.x,
                                          m_mouse.y, m_mouse.shift);
        return m_cuts.HandleMouse(m_mouse, Handles());
    }

    static int PixelOf(float coordinate) { return static_cast<int>(std::floor(coordinate)); }

    Scene m_scene;
    VolumeCuts m_cuts;
    GlutWrapper::MouseState m_mouse;
};

// At start-up the face is seen from the front, the patient's right on the viewer's left and the
// head at the top: the box's axes as the user sees them.
TEST_F(VolumeCutsTest, HandlesSitWhereTheViewShowsTheFaces) {
    const CropBoxHandles handles = Handles();
    const auto& at = handles.Handles();
    const float middleX = Width / 2.0f;
    const float middleY = Height / 2.0f;
    EXPECT_LT(at[0].x, middleX - 100) << "patient's right, on the viewer's left";
    EXPECT_GT(at[1].x, middleX + 100) << "patient's left";
    EXPECT_NEAR(at[2].x, middleX, 0.5f) << "front";
    EXPECT_NEAR(at[2].y, middleY, 0.5f) << "front";
    EXPECT_LT(at[2].depth, at[3].depth) << "the front is nearer than the back";
    EXPECT_LT(at[4].y, middleY - 100) << "head at the top";
    EXPECT_GT(at[5].y, middleY + 100) << "feet at the bottom";
    // Corner 0 is the lower end of every axis: right, front, head; corner 7 left, back, feet.
    const auto& corners = handles.Corners();
    EXPECT_LT(corners[0].x, middleX);
    EXPECT_LT(corners[0].y, middleY);
    EXPECT_LT(corners[0].depth, corners[7].depth);
    EXPECT_GT(corners[7].x, middleX);
    EXPECT_GT(corners[7].y, middleY);
}

// Front and back handles lie on one point: the front one, nearer the eye, is taken. Away from
// every handle, nothing.
TEST_F(VolumeCutsTest, HitTestTakesTheNearestHandleWithinItsRadius) {
    const CropBoxHandles handles = Handles();
    const auto& at = handles.Handles();
    EXPECT_EQ(handles.HandleAt(Width / 2, Height / 2), 2);
    for (int face = 0; face < CropBox::FaceCount; ++face) {
        if (face == 3) {
            continue;
        }
        const int x = PixelOf(at[face].x);
        const int y = PixelOf(at[face].y);
        EXPECT_EQ(handles.HandleAt(x, y), face);
        EXPECT_EQ(handles.HandleAt(x + 5, y - 5), face) << "within the radius";
        EXPECT_EQ(handles.HandleAt(x + 12, y), -1) << "beyond the radius";
    }
    EXPECT_EQ(handles.HandleAt(10, 10), -1);
}

// A drag along the axis as the window shows it keeps the face under the pointer; across the axis
// it moves nothing; the opposite face stays.
TEST_F(VolumeCutsTest, DraggingAHandleMovesItsFaceWithThePointer) {
    m_cuts.ToggleBox();
    const auto start = Handles().Handles();
    const int x = PixelOf(start[1].x);
    const int y = PixelOf(start[1].y);
    EXPECT_TRUE(Press(x, y));
    EXPECT_EQ(m_cuts.DraggedFace(), 1);
    EXPECT_TRUE(MoveTo(x - 60, y));
    EXPECT_TRUE(MoveTo(x - 120, y + 40));
    const auto moved = Handles().Handles();
    EXPECT_NEAR(moved[1].x, start[1].x - 120, 3.0f) << "the face follows the pointer";
    EXPECT_NEAR(moved[1].y, start[1].y, 1.0f) << "the vertical motion does not count";
    EXPECT_NEAR(moved[0].x, start[0].x, 0.01f) << "the opposite face stays";
    EXPECT_LT(m_cuts.Box().Upper()[0], 0.9f);
    EXPECT_EQ(m_cuts.Box().Lower()[0], 0.0f);
    EXPECT_EQ(m_cuts.Box().Lower()[1], 0.0f);
    EXPECT_EQ(m_cuts.Box().Upper()[2], 1.0f);
    EXPECT_TRUE(Release());
    EXPECT_EQ(m_cuts.DraggedFace(), -1);
    EXPECT_FALSE(MoveTo(x, y)) << "after the release the pointer is free";
}

// Dragged through the opposite face, a face stops just short of it.
TEST_F(VolumeCutsTest, AFaceDraggedPastTheOppositeStopsShortOfIt) {
    m_cuts.ToggleBox();
    const auto start = Handles().Handles();
    const int x = PixelOf(start[4].x);
    const int y = PixelOf(start[4].y);
    EXPECT_TRUE(Press(x, y));
    EXPECT_TRUE(MoveTo(x, y + 2 * Height));
    EXPECT_FLOAT_EQ(m_cuts.Box().Lower()[2], 1.0f - CropBox::ThinnestRun);
    EXPECT_EQ(m_cuts.Box().Upper()[2], 1.0f);
    Release();
}

// The box must be shown, the press plain and on a handle; otherwise the scene has the drag.
TEST_F(VolumeCutsTest, OnlyAPlainPressOnAShownHandleTakesTheDrag) {
    const auto start = Handles().Handles();
    const int x = PixelOf(start[0].x);
    const int y = PixelOf(start[0].y);
    EXPECT_FALSE(Press(x, y)) << "hidden box";
    EXPECT_FALSE(MoveTo(x + 50, y));
    Release();
    m_cuts.ToggleBox();
    EXPECT_FALSE(Press(x, y, true)) << "Shift turns freely";
    Release();
    EXPECT_FALSE(Press(x + 40, y + 40)) << "off the handles";
    EXPECT_FALSE(MoveTo(x, y)) << "a drag that reaches a handle later stays the scene's";
    Release();
    EXPECT_TRUE(m_cuts.Box().IsWhole());
}

// Seen face-on, the front face's axis points at the eye and the pointer cannot move it; turned
// aside, it can.
TEST_F(VolumeCutsTest, AnAxisPointingAtTheEyeDoesNotMove) {
    EXPECT_EQ(Handles().FractionChange(2, 100, 100), 0.0f);
    m_scene.TurnHorizontally(60.0f);
    EXPECT_NE(Handles().FractionChange(2, 100, 0), 0.0f);
}

TEST_F(VolumeCutsTest, ResetAndStatusLines) {
    m_cuts.SetBox(CropBox::Parse("0:0.5,0:1,0:1"));
    EXPECT_EQ(m_cuts.StatusLines(), std::vector<std::string>{"crop 0-0.50 \xd7 0-1 \xd7 0-1"});
    m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
    EXPECT_EQ(m_cuts.StatusLines(),
              (std::vector<std::string>{"crop 0-0.50 \xd7 0-1 \xd7 0-1", "clip plane"}));
    m_cuts.ResetBox();
    EXPECT_EQ(m_cuts.StatusLines(), std::vector<std::string>{"clip plane"});
    ExpectVectorNear(m_cuts.BoxModelMin(), Vector3(0, 0, 0), 0.0f, "whole again");
    m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
    EXPECT_TRUE(m_cuts.StatusLines().empty());
}

float KeptValue(const ClipPlane& plane, const Vector3& point) {
    const ClipPlane::KeptSide kept = plane.Kept();
    return kept[0] * point.x + kept[1] * point.y + kept[2] * point.z + kept[3];
}

// The plane faces the eye through the volume's middle and hides the front half; it stays fixed
// to the volume when the view turns, and moves along its own normal a voxel at a time.
TEST_F(VolumeCutsTest, ThePlaneStaysFixedToTheVolumeUnderTurns) {
    m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
    const ClipPlane& plane = m_cuts.Plane();
    ASSERT_TRUE(plane.IsActive());
    // From the front the eye looks along the volume's y, from front to back.
    ExpectVectorNear(plane.Normal(), Vector3(0, 1, 0), 1e-6f, "normal");
    EXPECT_NEAR(plane.Offset(), 0.5f, 1e-6f);
    EXPECT_NEAR(plane.VoxelStep(), 1.0f / 256, 1e-7f);
    EXPECT_LT(KeptValue(plane, Vector3(0.5f, 0.25f, 0.5f)), 0.0f) << "the front half is hidden";
    EXPECT_GT(KeptValue(plane, Vector3(0.5f, 0.75f, 0.5f)), 0.0f) << "the back half stays";

    m_scene.TurnHorizontally(90.0f);
    m_scene.TurnVertically(30.0f);
    m_cuts.MovePlane(10);
    ExpectVectorNear(plane.Normal(), Vector3(0, 1, 0), 1e-6f, "normal after the turns");
    EXPECT_NEAR(plane.Offset(), 0.5f + 10.0f / 256, 1e-6f) << "moved along the volume's y";
    EXPECT_LT(KeptValue(plane, Vector3(0.5f, 0.53f, 0.5f)), 0.0f);
    m_cuts.MovePlane(-3);
    EXPECT_NEAR(plane.Offset(), 0.5f + 7.0f / 256, 1e-6f);

    m_cuts.FlipPlane();
    EXPECT_GT(KeptValue(plane, Vector3(0.5f, 0.25f, 0.5f)), 0.0f) << "flipped: the front stays";
    EXPECT_LT(KeptValue(plane, Vector3(0.5f, 0.75f, 0.5f)), 0.0f);
    m_cuts.MovePlane(1000);
    EXPECT_NEAR(plane.Offset(), 1.0f, 1e-6f) << "no farther than the volume's box";
    m_cuts.MovePlane(-1000);
    EXPECT_NEAR(plane.Offset(), 0.0f, 1e-6f);
}

// Placed after a turn the plane takes the eye's new direction: from the side, across x, where a
// voxel is twice as wide; obliquely, a step crosses one voxel along the axis it crosses fastest.
TEST_F(VolumeCutsTest, ThePlaneFacesTheEyeWhereverItIsPlaced) {
    m_scene.TurnHorizontally(90.0f);
    m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
    const ClipPlane& plane = m_cuts.Plane();
    EXPECT_NEAR(std::fabs(plane.Normal().x), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.VoxelStep(), 1.0f / 128, 1e-7f);
    m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
    EXPECT_FALSE(m_cuts.Plane().IsActive());
    EXPECT_EQ(m_cuts.Plane().Kept(), (ClipPlane::KeptSide{0, 0, 0, 1})) << "removed: all stays";

    const ClipPlane oblique =
        ClipPlane::Across(Vector3(0.6f, 0.8f, 0.0f), Vector3(0, 0, 0), Vector3(1, 1, 1),
                          Vector3(1.0f / 128, 1.0f / 256, 1.0f / 256));
    EXPECT_NEAR(oblique.VoxelStep(), 1.0f / (0.8f * 256), 1e-7f);
    EXPECT_NEAR(oblique.Offset(), 0.7f, 1e-6f);
}

} // namespace
} // namespace Corvane
