// The new ways to steer the scene: still tables and their honest window, the trackball, the
// arrow keys' turns, the wheel's zoom and the reset.
#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"

#include "SceneExpectations.h"

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace SceneTest;

// An eye at distance 2 turned by 45 degrees has two components of 2 * sin(45) = sqrt(2), and a
// unit up vector tilted as far has two of half that.
const float Root2 = std::sqrt(2.0f);

// Takes a snapshot. The scene rewrites the array it handed out in place, so a test keeps one
// pointer and copies the entries whenever it needs to compare them.
std::vector<float> Copy(const boost::shared_array<float>& table) {
    return std::vector<float>(table.get(), table.get() + Scene::TransferFunctionFloats);
}

// The expected entries come straight from StillTables::Write, so these tests check which table and
// window the scene used, not what the table looks like. Both window ends are inclusive.
std::vector<float> StillTable(TransferTable table, int windowMin, int windowMax) {
    std::vector<float> entries(Scene::TransferFunctionFloats);
    StillTables::Write(table, windowMin, windowMax, entries.data());
    return entries;
}

// Offsets are in window pixels with y growing downwards, so a negative dy is a drag up.
GlutWrapper::MouseState ShiftDrag(int button, int dx, int dy) {
    GlutWrapper::MouseState state = Moved(button, ButtonDown, dx, dy);
    state.shift = true;
    return state;
}

// Works on copies, so the caller's vectors keep their length. Rounding can take the dot product of
// two unit vectors just past 1, where acos would return NaN; the clamp prevents that.
float DegreesBetween(Vector3 a, Vector3 b) {
    a.Normalize();
    b.Normalize();
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f)) * 180.0f / 3.1415927f;
}

TEST(SceneTables, AStillTableHoldsStillAndFollowsTheWindowPausedOrNot) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        Scene scene;
        // Fetched before the table is chosen: the choice has to reach the array the caller already
        // holds.
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        if (paused) {
            scene.Pause();
        }
        scene.SelectTable(TransferTable::Bone);
        EXPECT_TRUE(scene.TableHoldsStill());
        EXPECT_EQ(Copy(table), StillTable(TransferTable::Bone, 50, 255));

        scene.AnimateTransferFunction(3.0f);
        EXPECT_EQ(Copy(table), StillTable(TransferTable::Bone, 50, 255)) << "time moved it";

        // Together the two drags keep the lower end at 50 and take the upper one from 255 to 249.
        // The table has to be laid out again for the new window, also while paused.
        scene.HandleMouse(MiddleDrag(-4, 0), 0.5f);
        scene.HandleMouse(MiddleDrag(0, 4), 0.5f);
        EXPECT_EQ(Copy(table), StillTable(TransferTable::Bone, 50, 249)) << "window 50..249";
    }
}

// Back on key 1 the animation goes on from where it was left: its table, its clock and its
// direction are those of a scene that never left it.
TEST(SceneTables, TheAnimatedTableComesBackAsItWasLeft) {
    Scene reference;
    const boost::shared_array<float> expected = reference.BuildTransferFunction();
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    // Both scenes first run 8 seconds, so an animation that restarted from its beginning would not
    // match the reference.
    for (Scene* each : {&reference, &scene}) {
        each->AnimateTransferFunction(8.0f);
    }
    // Ten seconds pass here in all on still tables, and none of them may count towards the
    // animation's clock.
    for (const TransferTable still : {TransferTable::Skin, TransferTable::MaximumIntensity}) {
        scene.SelectTable(still);
        scene.AnimateTransferFunction(5.0f);
    }
    // Selecting the table must restore its entries at once, without waiting for the next animation
    // step.
    scene.SelectTable(TransferTable::Animated);
    EXPECT_FALSE(scene.TableHoldsStill());
    EXPECT_EQ(Copy(table), Copy(expected));
    // Equal entries alone would not reveal a wrong clock or direction; one more equal step on both
    // scenes does.
    for (Scene* each : {&reference, &scene}) {
        each->AnimateTransferFunction(2.5f);
    }
    EXPECT_EQ(Copy(table), Copy(expected));
}

TEST(SceneTables, ATableChosenBeforeTheBuildIsTheOneBuilt) {
    Scene scene;
    // No array exists yet, so the scene has to remember the choice until the build.
    scene.SelectTable(TransferTable::SoftTissue);
    EXPECT_EQ(Copy(scene.BuildTransferFunction()), StillTable(TransferTable::SoftTissue, 50, 255));
}

TEST(SceneCamera, TrackballTurnsByThePointersDistanceSoTheFrontFollowsIt) {
    // Each row starts from the eye at (0, 0, 2) with up (0, 1, 0). A vertical turn tilts up along
    // with the eye, keeping them perpendicular: in the row "up" their dot product is -1 + 1 = 0.
    const struct {
        const char* name;
        int dx;
        int dy;
        Vector3 eye;
        Vector3 up;
    } cases[] = {
        // 90 pixels are 45 degrees. Turning the front right moves the eye left, as the plain
        // left drag does; turning it up moves the eye down.
        {"right", 90, 0, Vector3(-Root2, 0, Root2), Vector3(0, 1, 0)},
        {"left", -90, 0, Vector3(Root2, 0, Root2), Vector3(0, 1, 0)},
        {"up", 0, -90, Vector3(0, -Root2, Root2), Vector3(0, Root2 / 2, Root2 / 2)},
        {"down", 0, 90, Vector3(0, Root2, Root2), Vector3(0, Root2 / 2, -Root2 / 2)},
    };
    for (const auto& drag : cases) {
        Scene scene;
        // Any frame time: the trackball does not use it.
        scene.HandleMouse(ShiftDrag(LeftButton, drag.dx, drag.dy), 3.0f);
        ExpectVectorNear(EyeOf(scene), drag.eye, 1e-5f, drag.name);
        ExpectVectorNear(scene.GetCamera().Up(), drag.up, 1e-5f, drag.name);
        // The camera position in model space must agree with the eye taken back through the model
        // matrix, or it would be stale after the drag.
        ExpectVectorNear(scene.GetCameraModelPosition(),
                         scene.GetModelMatrix().InverseRigid().TransformPoint(EyeOf(scene)), 1e-5f,
                         std::string(drag.name) + ": model-space camera follows");
    }
}

TEST(SceneCamera, DiagonalTrackballDragsTurnByTheirLengthAndKeepTheDistance) {
    Scene scene;
    const Vector3 before = EyeOf(scene);
    // The drag is sqrt(30 * 30 + 40 * 40) = 50 pixels long, hence 25 degrees about a single axis.
    // Separate turns of 15 and 20 degrees would move the eye by about 24.8 degrees, outside the
    // tolerance.
    scene.HandleMouse(ShiftDrag(LeftButton, 30, -40), 0.0f);
    EXPECT_NEAR(DegreesBetween(before, EyeOf(scene)), 25.0f, 1e-3f) << "50 pixels";

    // Small drags in changing directions let rounding errors pile up. Event 17 is a drag of (0,
    // 0), which has no direction to turn in and must not bring NaN into the camera.
    for (int event = 0; event < 5000; ++event) {
        scene.HandleMouse(ShiftDrag(LeftButton, event % 5 - 2, event % 7 - 3), 0.0f);
    }
    EXPECT_NEAR(EyeOf(scene).Length(), Camera::DefaultDistance, 1e-4f);
    EXPECT_NEAR(scene.GetCamera().Up().Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(scene.GetCamera().Up().Dot(EyeOf(scene)), 0.0f, 1e-4f) << "up stays upright";
}

TEST(SceneCamera, ShiftChangesOnlyTheLeftDrag) {
    Scene plain;
    Scene shifted;
    // Same offsets and frame time for both scenes, so the results can be compared exactly.
    plain.HandleMouse(MiddleDrag(-4, -4), 0.3f);
    shifted.HandleMouse(ShiftDrag(MiddleButton, -4, -4), 0.3f);
    EXPECT_EQ(shifted.GetDensityWindowMin(), plain.GetDensityWindowMin());
    EXPECT_EQ(shifted.GetDensityWindowWidth(), plain.GetDensityWindowWidth());
    ExpectMatrixEqual(shifted.GetViewMatrix(), plain.GetViewMatrix(), "middle drag with Shift");
}

TEST(SceneCamera, ArrowTurnsAreFiveDegreeTrackballTurnsThatAddUp) {
    Scene turned;
    turned.TurnHorizontally(5.0f);
    Scene dragged;
    // Ten pixels at half a degree each are the same 5 degrees.
    dragged.HandleMouse(ShiftDrag(LeftButton, 10, 0), 0.0f);
    ExpectVectorNear(EyeOf(turned), EyeOf(dragged), 1e-6f, "right is a drag to the right");

    turned.TurnVertically(5.0f);
    EXPECT_LT(EyeOf(turned).y, 0.0f) << "turning the front up takes the eye down";

    Scene round;
    // 72 * 5 = 360 degrees, a path over both poles, so vertical turns must not stop at straight up
    // or down.
    for (int turn = 0; turn < 72; ++turn) {
        round.TurnVertically(5.0f);
    }
    ExpectVectorNear(EyeOf(round), Vector3(0, 0, 2), 1e-4f, "72 turns up come full circle");
    round.TurnHorizontally(-5.0f);
    round.TurnHorizontally(5.0f);
    ExpectVectorNear(EyeOf(round), Vector3(0, 0, 2), 1e-4f, "left undoes right");
}

// A plain left drag after free turns still turns about the world's vertical axis.
TEST(SceneCamera, PlainLeftDragAfterATrackballTurnKeepsItsAxis) {
    Scene scene;
    // 60 pixels up are 30 degrees, which puts the eye at height -2 * sin(30) = -1 and leaves the
    // camera's up tilted. Turning about that tilted up instead of the world's vertical would
    // change the height checked below.
    scene.HandleMouse(ShiftDrag(LeftButton, 0, -60), 0.0f);
    const float heightBefore = EyeOf(scene).y;
    scene.HandleMouse(LeftDrag(5, 0), 1.0f);
    EXPECT_NEAR(EyeOf(scene).y, heightBefore, 1e-5f);
    EXPECT_NEAR(EyeOf(scene).Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(scene.GetCamera().Up().Dot(EyeOf(scene)), 0.0f, 1e-5f);
}

TEST(SceneCamera, WheelZoomsAlongTheLineOfSightWithinItsLimits) {
    Scene scene;
    // Off the z axis, a zoom that changed z alone would leave the line of sight.
    scene.TurnHorizontally(30.0f);
    Vector3 direction = EyeOf(scene);
    direction.Normalize();

    scene.HandleWheel(1);
    EXPECT_NEAR(EyeOf(scene).Length(), 2.0f / 1.1f, 1e-5f) << "one notch in";
    // Notches multiply: from 2 / 1.1, two notches out give 2 / 1.1 * 1.1 * 1.1 = 2.2.
    scene.HandleWheel(-2);
    EXPECT_NEAR(EyeOf(scene).Length(), 2.0f * 1.1f, 1e-5f) << "two notches out";

    scene.HandleWheel(100);
    EXPECT_FLOAT_EQ(scene.GetCamera().Distance(), Camera::NearestDistance);
    EXPECT_NEAR(EyeOf(scene).Length(), Camera::NearestDistance, 1e-5f);
    // Notches past the limit are not saved up, so the first one back already moves the eye.
    scene.HandleWheel(-1);
    EXPECT_NEAR(EyeOf(scene).Length(), Camera::NearestDistance * 1.1f, 1e-5f)
        << "back out at once from the limit";
    scene.HandleWheel(-100);
    EXPECT_NEAR(EyeOf(scene).Length(), Camera::FarthestDistance, 1e-4f);

    Vector3 after = EyeOf(scene);
    after.Normalize();
    ExpectVectorNear(after, direction, 1e-5f, "the eye stays on its line of sight");
    // The whole volume stays in front of the eye, beyond the near plane (0.1), at either limit.
    EXPECT_GT(Camera::NearestDistance - 0.1f, std::sqrt(3.0f) / 2.0f);
}

TEST(SceneReset, BringsBackCameraWindowAndTableButNotTheMenusValues) {
    Scene scene;
    const Scene defaults;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    // Copied now, because the calls below overwrite the shared array.
    const std::vector<float> initial = Copy(table);
    scene.IncreaseStep();
    scene.Pause();
    scene.SelectTable(TransferTable::SkinOverBone);
    scene.HandleMouse(MiddleDrag(-4, 0), 0.1f);
    scene.HandleMouse(MiddleDrag(0, 4), 0.1f);
    scene.HandleMouse(ShiftDrag(LeftButton, 17, 40), 0.1f);
    scene.HandleWheel(3);

    scene.Reset();
    ExpectMatrixEqual(scene.GetViewMatrix(), defaults.GetViewMatrix(), "view");
    // Compared exactly: the reset has to restore the default values, as turning back by the same
    // angles would leave rounding errors.
    ExpectVectorEqual(scene.GetCameraModelPosition(), defaults.GetCameraModelPosition(), "eye");
    EXPECT_EQ(scene.GetDensityWindowMin(), 50);
    EXPECT_EQ(scene.GetDensityWindowMax(), 255);
    // The width counts both ends: 255 - 50 + 1.
    EXPECT_EQ(scene.GetDensityWindowWidth(), 206);
    EXPECT_EQ(scene.GetTable(), TransferTable::Animated);
    EXPECT_EQ(Copy(table), initial) << "the animated table as it was left";
    EXPECT_TRUE(scene.IsPaused());
    // One step increase is still in place, just as the pause is.
    EXPECT_EQ(scene.GetStep(), defaults.GetStep() + 0.0001f);
}

// A scan opened by name starts still; the reset key returns to that table, laid out over the
// default window, and leaves the animated table as it was left.
TEST(SceneReset, ReturnsToTheStartTable) {
    const struct {
        bool hounsfieldUnits;
        TransferTable table;
    } rows[] = {{true, TransferTable::SkinOverBone}, {false, TransferTable::MaximumIntensity}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hounsfieldUnits ? "CT" : "not CT");
        EXPECT_EQ(Scene::StartTableForScan(row.hounsfieldUnits), row.table);
        Scene scene;
        // Set before the build, so the first table built is already the start table.
        scene.SetStartTable(Scene::StartTableForScan(row.hounsfieldUnits));
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        EXPECT_EQ(scene.GetTable(), row.table);
        // For maximum intensity these entries are all zero, so in that row the last comparison
        // shows that the reset cleared the animated entries.
        const std::vector<float> still = StillTable(row.table, 50, 255);
        EXPECT_EQ(Copy(table), still);

        // Leaves the start table, lets time pass and moves the window, so the reset has all of
        // these to undo. It must go back to the row's table, not to the animated one as in a scene
        // without a start table.
        scene.SelectTable(TransferTable::Animated);
        scene.AnimateTransferFunction(1.0f);
        scene.HandleMouse(MiddleDrag(-4, 0), 0.1f);
        scene.Reset();
        EXPECT_EQ(scene.GetTable(), row.table);
        EXPECT_EQ(scene.GetDensityWindowMin(), 50);
        EXPECT_EQ(Copy(table), still);
    }
}

} // namespace
} // namespace Corvane
