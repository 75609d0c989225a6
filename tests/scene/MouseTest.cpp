/*
 * Feeds made-up mouse events to a scene and checks the two things they may change: the density
 * window, which middle drags shift and resize, and the camera, which left drags orbit. An event
 * carries the pixels moved, and the elapsed seconds come beside it. The orbit angle grows with
 * those seconds, while the window moves by fixed steps whatever the time. Tests that need a before
 * and after copy the state out first, because the scene's camera getters hand out references that
 * follow later changes.
 */
#include "corvane/scene/Scene.h"

#include "SceneExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace SceneTest;

// The width is kept beside the ends because it cannot always be worked out from them. Widening the
// default window once gives 47 to 255, which is 209 values, but a width of 212, since the upper
// end could not move past 255.
struct Window {
    int min;
    int max;
    int width;
};

// A new scene's window; the width counts both ends, 255 - 50 + 1 = 206.
const Window DefaultWindow{50, 255, 206};

Window WindowOf(const Scene& scene) {
    return Window{scene.GetDensityWindowMin(), scene.GetDensityWindowMax(),
                  scene.GetDensityWindowWidth()};
}

// A run of identical middle-drag events.
struct Drag {
    // Negative is to the left, which lowers the window.
    int dx;
    // Positive is downwards, which narrows the window; negative widens it.
    int dy;
    int repeat;
};

struct WindowCase {
    const char* name;
    std::vector<Drag> drags; // from the defaults
    Window expected;
};

// A shift needs at least 4 pixels along x and at most 4 along y; a resize needs the same with the
// axes exchanged. Only movements of exactly 4 along both axes therefore do both: (-4, -4) first
// shifts to 47 to 252, then widens to 44 to 255. A step moves an end by 3, so a resize changes the
// width by 6.
TEST(SceneMouse, MiddleDragShiftsAndResizesTheDensityWindowAtItsThresholds) {
    const WindowCase cases[] = {
        {"shift left", {{-4, 0, 1}}, {47, 252, 206}},
        {"shift left and back", {{-4, 0, 1}, {4, 0, 1}}, {50, 255, 206}},
        {"shift right refused at max 255", {{4, 0, 1}}, DefaultWindow},
        {"shift left with dy at the edge of its range", {{-5, 4, 1}}, {47, 252, 206}},
        {"shift left down to min 2, then refused", {{-4, 0, 17}}, {2, 207, 206}},
        {"shift right allowed at max 252", {{-4, 0, 1}, {0, 0, 1}, {4, 0, 2}}, DefaultWindow},
        {"widen keeps the upper end at 255", {{0, -4, 1}}, {47, 255, 212}},
        {"narrow", {{0, 4, 1}}, {53, 252, 200}},
        {"34 narrowings reach width 2", {{0, 4, 34}}, {152, 153, 2}},
        {"a 35th narrowing is refused", {{0, 4, 35}}, {152, 153, 2}},
        {"8 widenings reach width 254", {{0, -4, 8}}, {26, 255, 254}},
        {"a 9th widening is refused", {{0, -4, 9}}, {26, 255, 254}},
        {"widen below max 252 moves it by 3", {{-4, 0, 2}, {0, -4, 1}}, {41, 252, 212}},
        {"3 pixels along either axis do nothing",
         {{3, 0, 1}, {0, 3, 1}, {-3, 0, 1}, {0, -3, 1}},
         DefaultWindow},
        {"5 pixels along both axes do nothing",
         {{10, 10, 1}, {-5, 5, 1}, {5, -5, 1}},
         DefaultWindow},
        {"4 pixels along both axes shift, then widen", {{-4, -4, 1}}, {44, 255, 212}},
        {"dy beyond 4 still narrows while dx is within 4", {{4, 5, 1}}, {53, 252, 200}},
        {"dy beyond 4 blocks the shift", {{-4, 5, 1}}, {53, 252, 200}},
        {"dx beyond 4 blocks the resize", {{-5, -4, 1}}, {47, 252, 206}},
    };
    for (const WindowCase& windowCase : cases) {
        Scene scene;
        for (const Drag& drag : windowCase.drags) {
            // Repeated as separate events because one event makes one step however far it moves.
            // Seventeen shifts to the left bring the lower end from 50 to 2 in 16 steps; the last
            // would reach -1 and is refused whole, leaving the upper end at 207 too.
            for (int event = 0; event < drag.repeat; ++event) {
                scene.HandleMouse(MiddleDrag(drag.dx, drag.dy), 0.02f);
            }
        }
        const Window actual = WindowOf(scene);
        EXPECT_EQ(actual.min, windowCase.expected.min) << windowCase.name;
        EXPECT_EQ(actual.max, windowCase.expected.max) << windowCase.name;
        EXPECT_EQ(actual.width, windowCase.expected.width) << windowCase.name;
    }
}

// Goes from 206 down to 2 in 34 events and up to 254 in 42, checking the width after each one. An
// elapsed time of 0 does not hold the window back, unlike the orbit.
TEST(SceneMouse, WidthCounterRunsInSixesBetweenTwoAndTwoHundredFiftyFour) {
    Scene scene;
    for (int expected = 200; expected >= 2; expected -= 6) {
        scene.HandleMouse(MiddleDrag(0, 4), 0.0f);
        EXPECT_EQ(scene.GetDensityWindowWidth(), expected);
    }
    for (int expected = 8; expected <= 254; expected += 6) {
        scene.HandleMouse(MiddleDrag(0, -4), 0.0f);
        EXPECT_EQ(scene.GetDensityWindowWidth(), expected);
    }
    scene.HandleMouse(MiddleDrag(0, -4), 0.0f);
    EXPECT_EQ(scene.GetDensityWindowWidth(), 254);
}

TEST(SceneMouse, LeftDragOfOneSecondOrbitsTheCameraByNinetyDegrees) {
    Scene scene;
    // Bound before the drag on purpose. If a getter returned a copy, the reference would keep the
    // old camera alive and the checks below would fail.
    const Vector3& modelPosition = scene.GetCameraModelPosition();
    const Matrix4& view = scene.GetViewMatrix();
    scene.HandleMouse(LeftDrag(7, 0), 1.0f);

    // The references handed out before the drag show the new values.
    ExpectVectorNear(EyeOf(scene), Vector3(-2, 0, 0), 1e-6f, "camera in world space");
    // The model matrix takes a model point (x, y, z) to (0.5 - x, 0.5 - z, 0.5 - y), so the eye at
    // (-2, 0, 0) comes from (2.5, 0.5, 0.5).
    ExpectVectorNear(modelPosition, Vector3(2.5f, 0.5f, 0.5f), 1e-6f, "camera in model space");
    // Written row by row. The view has to bring the eye to the origin: for (-2, 0, 0) the third
    // row gives -1 * -2 - 2 = 0.
    const Rows viewRows = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -2, 0, 0, 0, 1};
    ExpectMatrixNear(view, viewRows, 1e-6f, "view matrix");
    const Rows modelRows = {-1, 0, 0, 0.5f, 0, 0, -1, 0.5f, 0, -1, 0, 0.5f, 0, 0, 0, 1};
    ExpectMatrixNear(scene.GetModelMatrix(), modelRows, 1e-7f, "model matrix never changes");
}

TEST(SceneMouse, OrbitUsesOnlyTheSignOfTheHorizontalMovement) {
    // 0.02 s at 90 degrees a second is 1.8 degrees, here in radians.
    const float angle = 1.8f * 3.1415927f / 180.0f;
    const Vector3 right(-2.0f * std::sin(angle), 0.0f, 2.0f * std::cos(angle));
    const Vector3 left(2.0f * std::sin(angle), 0.0f, 2.0f * std::cos(angle));
    struct OrbitCase {
        int dx;
        int dy;
        Vector3 expected;
    };
    // 250 pixels turn the camera exactly as far as 1 pixel does, and the vertical part has no
    // influence.
    const OrbitCase cases[] = {{1, 0, right}, {250, -40, right}, {-1, 0, left}, {-90, 7, left}};
    for (const OrbitCase& orbit : cases) {
        Scene scene;
        scene.HandleMouse(LeftDrag(orbit.dx, orbit.dy), 0.02f);
        ExpectVectorNear(EyeOf(scene), orbit.expected, 1e-6f, "dx " + std::to_string(orbit.dx));
    }
}

// Rounding errors add up over thousands of small turns, so this shows whether the eye drifts off
// its circle of radius 2 or out of the horizontal plane.
TEST(SceneMouse, RepeatedOrbitKeepsHeightAndDistance) {
    Scene scene;
    for (int event = 0; event < 5000; ++event) {
        scene.HandleMouse(LeftDrag(event % 7 == 0 ? -3 : 2, 1), 0.016f);
    }
    const Vector3 eye = EyeOf(scene);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.Length(), 2.0f, 1e-3f);
    // Re-derives the model-space camera from the world one every time.
    ExpectVectorNear(scene.GetCameraModelPosition(),
                     scene.GetModelMatrix().InverseRigid().TransformPoint(eye), 1e-5f,
                     "model-space camera follows the eye");
}

// Everything the mouse may change, for comparing before and after.
struct MouseVisibleState {
    Window window;
    // Held by value: a reference would follow the scene, and the comparison would then set the
    // scene against itself.
    Vector3 modelPosition;
    Matrix4 view;
};

MouseVisibleState StateOf(const Scene& scene) {
    return MouseVisibleState{WindowOf(scene), scene.GetCameraModelPosition(),
                             scene.GetViewMatrix()};
}

// Takes no tolerance, unlike the orbit checks, because an event that does not concern the camera
// has no reason to alter its numbers even slightly.
void ExpectCameraUnchanged(const MouseVisibleState& before, const Scene& scene,
                           const std::string& what) {
    ExpectVectorEqual(scene.GetCameraModelPosition(), before.modelPosition, what);
    ExpectMatrixEqual(scene.GetViewMatrix(), before.view, what);
}

void ExpectWindowUnchanged(const MouseVisibleState& before, const Scene& scene,
                           const std::string& what) {
    const Window after = WindowOf(scene);
    EXPECT_EQ(after.min, before.window.min) << what;
    EXPECT_EQ(after.max, before.window.max) << what;
    EXPECT_EQ(after.width, before.window.width) << what;
}

TEST(SceneMouse, EventsThatChangeNothing) {
    struct QuietCase {
        const char* name;
        GlutWrapper::MouseState event;
        float elapsedTime;
    };
    // The drag before the first frame has a real movement but no elapsed time, so its angle is 90
    // * 0 = 0 degrees.
    const QuietCase cases[] = {
        {"left press without movement", Moved(LeftButton, ButtonDown, 0, 0), 0.5f},
        {"left drag straight down", Moved(LeftButton, ButtonDown, 0, 30), 0.5f},
        {"left drag straight up", Moved(LeftButton, ButtonDown, 0, -30), 0.5f},
        {"left drag before the first frame", Moved(LeftButton, ButtonDown, 12, 0), 0.0f},
        {"left release", Moved(LeftButton, ButtonUp, 12, 0), 0.5f},
        {"middle release", Moved(MiddleButton, ButtonUp, -4, -4), 0.5f},
        {"passive motion", Moved(LeftButton, ButtonUp, -6, 2), 0.5f},
        {"right drag", Moved(RightButton, ButtonDown, -4, -4), 0.5f},
        {"unknown button", Moved(3, ButtonDown, -4, -4), 0.5f},
    };
    for (const QuietCase& quiet : cases) {
        Scene scene;
        // Starting away from the defaults also catches an event that wrongly resets the scene,
        // which would go unnoticed in a new one.
        scene.HandleMouse(LeftDrag(5, 0), 0.1f); // somewhere other than the defaults
        scene.HandleMouse(MiddleDrag(-4, 0), 0.1f);
        const MouseVisibleState before = StateOf(scene);
        scene.HandleMouse(quiet.event, quiet.elapsedTime);
        ExpectCameraUnchanged(before, scene, quiet.name);
        ExpectWindowUnchanged(before, scene, quiet.name);
    }
}

// Both drags use (-4, -4), which meets the thresholds for a shift and a resize and also has a
// sideways part to orbit by. Only the button can therefore decide what changes.
TEST(SceneMouse, EachButtonChangesOnlyItsOwnPart) {
    Scene scene;
    MouseVisibleState before = StateOf(scene);
    scene.HandleMouse(LeftDrag(-4, -4), 0.3f);
    ExpectWindowUnchanged(before, scene, "left drag");
    // Guards against passing because nothing happened at all: 0.3 s turns 27 degrees, which moves
    // the eye about 0.9 sideways.
    EXPECT_GT(std::fabs(EyeOf(scene).x), 0.5f) << "the left drag did orbit";

    // Taken again because the left drag has moved the camera since.
    before = StateOf(scene);
    scene.HandleMouse(MiddleDrag(-4, -4), 0.3f);
    ExpectCameraUnchanged(before, scene, "middle drag");
    // 50 less 3 for the shift and 3 for the widening.
    EXPECT_EQ(scene.GetDensityWindowMin(), 44) << "the middle drag did move the window";
}

} // namespace
} // namespace Corvane
