#include "corvane/scene/Scene.h"

#include "SceneExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace SceneTest;

TEST(SceneState, StartsWithTheDefaults) {
    const Scene scene;
    EXPECT_EQ(scene.GetStep(), 0.001f);
    EXPECT_EQ(scene.GetSteps(), 1000);
    EXPECT_EQ(scene.GetAnimationTime(), 15.0f);
    EXPECT_FALSE(scene.IsPaused());
    EXPECT_EQ(scene.GetDensityWindowMin(), 50);
    EXPECT_EQ(scene.GetDensityWindowMax(), 255);
    EXPECT_EQ(scene.GetDensityWindowWidth(), 206);
    ExpectVectorEqual(scene.GetBboxMin(), Vector3(0, 0, 0), "bounding box min");
    ExpectVectorEqual(scene.GetBboxMax(), Vector3(1, 1, 1), "bounding box max");
    ExpectVectorNear(scene.GetCameraModelPosition(), Vector3(0.5f, -1.5f, 0.5f), 1e-6f,
                     "camera in model space");
    ExpectVectorNear(EyeOf(scene), Vector3(0, 0, 2), 1e-6f, "camera in world space");

    const Rows modelRows = {-1, 0, 0, 0.5f, 0, 0, -1, 0.5f, 0, -1, 0, 0.5f, 0, 0, 0, 1};
    ExpectMatrixNear(scene.GetModelMatrix(), modelRows, 1e-7f, "model matrix");
    const Rows viewRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1};
    ExpectMatrixNear(scene.GetViewMatrix(), viewRows, 1e-7f, "view matrix");
}

TEST(SceneState, ModelMatrixCentresTheBoundingBoxAboutTheOrigin) {
    const Scene scene;
    const Matrix4& model = scene.GetModelMatrix();
    ExpectVectorNear(model.TransformPoint(scene.GetBboxMin()), Vector3(0.5f, 0.5f, 0.5f), 1e-6f,
                     "corner (0, 0, 0)");
    ExpectVectorNear(model.TransformPoint(scene.GetBboxMax()), Vector3(-0.5f, -0.5f, -0.5f), 1e-6f,
                     "corner (1, 1, 1)");
    // The first voxel slice is the top of the picture: model z runs down the screen.
    ExpectVectorNear(model.TransformPoint(Vector3(0.5f, 0.5f, 0.0f)), Vector3(0, 0.5f, 0), 1e-6f,
                     "slice 0 centre");
}

// One adjuster with its guard and the value it changes, read back as a double.
struct Adjuster {
    const char* label;
    const char* value;
    void (Scene::*adjust)();
    bool (Scene::*guard)() const;
    std::function<double(const Scene&)> read;
};

const Adjuster IncreaseStep{"Increase Step", "step", &Scene::IncreaseStep, &Scene::CanIncreaseStep,
                            [](const Scene& s) { return double(s.GetStep()); }};
const Adjuster DecreaseStep{"Decrease Step", "step", &Scene::DecreaseStep, &Scene::CanDecreaseStep,
                            [](const Scene& s) { return double(s.GetStep()); }};
const Adjuster IncreaseStepNumber{"Increase Step Number", "steps", &Scene::IncreaseStepNumber,
                                  &Scene::CanIncreaseStepNumber,
                                  [](const Scene& s) { return double(s.GetSteps()); }};
const Adjuster DecreaseStepNumber{"Decrease Step Number", "steps", &Scene::DecreaseStepNumber,
                                  &Scene::CanDecreaseStepNumber,
                                  [](const Scene& s) { return double(s.GetSteps()); }};
const Adjuster IncreaseAnimationTime{
    "Increase Animation Time", "animation time", &Scene::IncreaseAnimationTime,
    &Scene::CanIncreaseAnimationTime, [](const Scene& s) { return double(s.GetAnimationTime()); }};
const Adjuster DecreaseAnimationTime{
    "Decrease Animation Time", "animation time", &Scene::DecreaseAnimationTime,
    &Scene::CanDecreaseAnimationTime, [](const Scene& s) { return double(s.GetAnimationTime()); }};

// Applies the adjuster until its guard refuses, checking that guard and change agree on the way.
// Returns the number of changes made.
int AdjustUntilRefused(Scene& scene, const Adjuster& adjuster) {
    int changes = 0;
    while ((scene.*adjuster.guard)() && changes < 100000) {
        const double before = adjuster.read(scene);
        (scene.*adjuster.adjust)();
        EXPECT_NE(adjuster.read(scene), before) << adjuster.label << " allowed but changed nothing";
        ++changes;
    }
    const double atLimit = adjuster.read(scene);
    (scene.*adjuster.adjust)();
    EXPECT_EQ(adjuster.read(scene), atLimit) << adjuster.label << " refused but changed the value";
    return changes;
}

struct LimitCase {
    Adjuster adjuster;
    int expectedChanges; // -1 where only the end value matters
    double lowestEnd;    // the end value lies in [lowestEnd, highestEnd]
    double highestEnd;
};

TEST(SceneAdjusters, RunUntilTheirGuardsRefuseAndEndAtTheReachableLimits) {
    const LimitCase cases[] = {
        // Ten decreases leave a positive residue of the float sum, so an eleventh is allowed.
        {DecreaseStep, 11, -0.0001 - 1e-6, -0.0001 + 1e-6},
        // The last allowed increase starts just below 1.0 and ends just above it.
        {IncreaseStep, -1, 1.0 + 1e-7, 1.0001},
        {IncreaseStepNumber, 0, 1000, 1000},
        {DecreaseStepNumber, 40, 0, 0},
        {DecreaseAnimationTime, -1, 0.9, 1.0 - 1e-7},
        {IncreaseAnimationTime, -1, 50.0 + 1e-6, 50.1 + 1e-5},
    };
    for (const LimitCase& limitCase : cases) {
        Scene scene;
        const int changes = AdjustUntilRefused(scene, limitCase.adjuster);
        const double end = limitCase.adjuster.read(scene);
        if (limitCase.expectedChanges >= 0) {
            EXPECT_EQ(changes, limitCase.expectedChanges) << limitCase.adjuster.label;
        }
        EXPECT_GE(end, limitCase.lowestEnd) << limitCase.adjuster.label;
        EXPECT_LE(end, limitCase.highestEnd) << limitCase.adjuster.label;
    }
}

TEST(SceneAdjusters, StepReachesANegativeLengthAndComesBackToATinyPositiveOne) {
    Scene scene;
    for (int decrease = 0; decrease < 10; ++decrease) {
        scene.DecreaseStep();
    }
    EXPECT_GT(scene.GetStep(), 0.0f) << "single-precision residue after ten decreases";
    EXPECT_LT(scene.GetStep(), 1e-6f);
    scene.DecreaseStep();
    EXPECT_LT(scene.GetStep(), 0.0f);
    EXPECT_FALSE(scene.CanDecreaseStep());
    scene.IncreaseStep();
    EXPECT_GT(scene.GetStep(), 0.0f);
    EXPECT_LT(scene.GetStep(), 1e-6f);
}

TEST(SceneAdjusters, StepNumberRunsInTwentyFivesBetweenZeroAndAThousand) {
    Scene scene;
    for (int expected = 975; expected >= 0; expected -= 25) {
        EXPECT_TRUE(scene.CanDecreaseStepNumber());
        scene.DecreaseStepNumber();
        EXPECT_EQ(scene.GetSteps(), expected);
    }
    EXPECT_FALSE(scene.CanDecreaseStepNumber());
    scene.DecreaseStepNumber();
    EXPECT_EQ(scene.GetSteps(), 0);
    scene.IncreaseStepNumber();
    EXPECT_EQ(scene.GetSteps(), 25);
}

TEST(SceneAdjusters, EachAdjusterChangesOnlyItsOwnValue) {
    const Adjuster adjusters[] = {IncreaseStep,       DecreaseStep,          IncreaseStepNumber,
                                  DecreaseStepNumber, IncreaseAnimationTime, DecreaseAnimationTime};
    for (const Adjuster& adjuster : adjusters) {
        // 975 steps, so that every adjuster is allowed from here.
        Scene untouched;
        untouched.DecreaseStepNumber();
        Scene scene = untouched;
        (scene.*adjuster.adjust)();
        for (const Adjuster& other : adjusters) {
            const bool ownValue = std::string(other.value) == adjuster.value;
            EXPECT_EQ(other.read(scene) != other.read(untouched), ownValue)
                << adjuster.label << " and the " << other.value;
        }
        EXPECT_EQ(scene.GetDensityWindowMin(), 50) << adjuster.label;
        EXPECT_FALSE(scene.IsPaused()) << adjuster.label;
    }
}

TEST(SceneAdjusters, PauseAndPlaySetAndClearAFlagWithoutCounting) {
    Scene scene;
    scene.Pause();
    EXPECT_TRUE(scene.IsPaused());
    scene.Pause();
    EXPECT_TRUE(scene.IsPaused());
    scene.Play();
    EXPECT_FALSE(scene.IsPaused());
    scene.Play();
    EXPECT_FALSE(scene.IsPaused());
}

} // namespace
} // namespace Corvane

namespace Corvane {
namespace {

float AlphaAt(const Scene& scene, int entry) {
    return scene.TransferFunction()[4 * entry + 3];
}

// A table of points is written through what the entries stand for, holds still, ignores the
// density window, and gives way to a key; the reset key returns to it when it was the start.
TEST(ScenePoints, APointTableShowsThroughTheEntriesValuesUntilAKeyIsPressed) {
    Scene scene;
    scene.SetValueMapping(ValueMapping::WindowedBytes(-1000.0, 500.0, 254, "HU"));
    scene.BuildTransferFunction();
    const PointTable ramp("ramp", {{-1000.0, 0.0f, Vector3(1.0f, 1.0f, 1.0f)},
                                   {500.0, 1.0f, Vector3(1.0f, 1.0f, 1.0f)}});
    scene.SetStartPoints(ramp);
    EXPECT_TRUE(scene.TableHoldsStill());
    EXPECT_NEAR(AlphaAt(scene, 127), 0.5f, 1e-6f);
    EXPECT_EQ(scene.TableAsPoints(), ramp);

    scene.SelectTable(TransferTable::MaximumIntensity);
    EXPECT_FALSE(scene.ShownPoints());
    EXPECT_TRUE(scene.MaximumIntensityShown());
    scene.ShowPoints(ramp);
    EXPECT_FALSE(scene.MaximumIntensityShown());

    // The middle drag moves the density window; the points' entries stay.
    const std::vector<float> before(scene.TransferFunction().get(),
                                    scene.TransferFunction().get() + Scene::TransferFunctionFloats);
    scene.HandleMouse(GlutWrapper::MouseState(1, 0, 100, 110, 100, 100), 0.0f);
    EXPECT_NE(scene.GetDensityWindowMin(), 50);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), scene.TransferFunction().get()));

    scene.SelectTable(TransferTable::Bone);
    scene.Reset();
    ASSERT_TRUE(scene.ShownPoints());
    EXPECT_EQ(*scene.ShownPoints(), ramp);
    scene.SetStartTable(TransferTable::Skin);
    scene.Reset();
    EXPECT_FALSE(scene.ShownPoints());
    EXPECT_EQ(scene.TableAsPoints().Name(), "skin");
}

// The built table is shared at its size: a mapping of another size afterwards is refused before
// any write could run past the table's end, and one of the same size still goes through.
TEST(SceneState, AMappingOfAnotherSizeIsRefusedOnceTheTableIsBuilt) {
    Scene scene;
    scene.BuildTransferFunction();
    EXPECT_THROW(scene.SetValueMapping(ValueMapping(2, -1024.0, 3071.0, "HU")), std::logic_error);
    EXPECT_EQ(scene.TableEntries(), Scene::TransferFunctionEntries);
    scene.SelectTable(TransferTable::Bone);

    const ValueMapping windowed = ValueMapping::WindowedBytes(-1000.0, 500.0, 254, "HU");
    scene.SetValueMapping(windowed);
    EXPECT_EQ(scene.GetValueMapping().Unit(), "HU");
}

} // namespace
} // namespace Corvane
