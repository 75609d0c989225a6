/*
 * Pins down the values of the animated colour and opacity table as the scene's clock sweeps back
 * and forth. The tests build the table once, keep the returned handle, drive the scene with
 * elapsed seconds or mouse drags, and then read the floats through that same handle. Expected
 * colours come from the clock position and expected alphas from index ranges, both compared
 * exactly. After a build the clock stands at the end of a 15 second sweep and runs back, so the
 * order and size of the steps decide what each check sees.
 */
#include "corvane/scene/Scene.h"

#include "SceneExpectations.h"

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace SceneTest;

const int Entries = Scene::TransferFunctionEntries;

// Divides in double and narrows afterwards. The comparison in ExpectTable is exact, so a division
// in float could differ in the last bit and fail.
float RampAlpha(int index) {
    return static_cast<float>(index / 255.0);
}

// Expected alpha per entry, built from ranges: [first, last] inclusive get their ramp value.
class AlphaPattern {
public:
    // Starts with all entries transparent; ranges that no Ramp call names are therefore expected
    // to be cleared.
    AlphaPattern() : m_alpha(Entries, 0.0f) {}
    // Returns the object itself so that ranges can be chained, as in Ramp(51, 151).Ramp(206, 254)
    // with a gap of zeros between. Both ends must lie inside the table, since the index is not
    // checked.
    AlphaPattern& Ramp(int first, int last) {
        for (int index = first; index <= last; ++index) {
            m_alpha[index] = RampAlpha(index);
        }
        return *this;
    }
    float operator[](int index) const { return m_alpha[index]; }

private:
    std::vector<float> m_alpha;
};

void ExpectTable(const boost::shared_array<float>& table, const Vector3& colour,
                 const AlphaPattern& alpha, const std::string& what) {
    int wrongEntries = 0;
    // Stops after five wrong entries so that a wholly wrong table does not flood the log.
    for (int index = 0; index < Entries && wrongEntries < 5; ++index) {
        // Four floats per entry: red, green, blue, alpha.
        const float* entry = table.get() + 4 * index;
        const bool right = entry[0] == colour.x && entry[1] == colour.y && entry[2] == colour.z &&
                           entry[3] == alpha[index];
        if (!right) {
            ++wrongEntries;
            ADD_FAILURE() << what << ": entry " << index << " is (" << entry[0] << ", " << entry[1]
                          << ", " << entry[2] << ", " << entry[3] << "), expected (" << colour.x
                          << ", " << colour.y << ", " << colour.z << ", " << alpha[index] << ")";
        }
    }
}

// The colour at clock t of a sweep of the given length, as the single-precision blend gives it.
Vector3 ColourAt(float clock, float animationTime) {
    // The division comes first and its rounded result serves both channels, which the exact
    // comparisons depend on. Clock 7.5 of 15 gives position 0.5 and the colour (0.5, 0, 0.5).
    const float position = clock / animationTime;
    return Vector3(1.0f - position, 0.0f, position);
}

// The colours at clock 0 and at the end of the sweep, the same as ColourAt gives for positions 0
// and 1.
const Vector3 Red(1, 0, 0);
const Vector3 Blue(0, 0, 1);

TEST(TransferFunction, ColoursOfTheSweepEnds) {
    ExpectVectorEqual(TransferFunctionStartColor, Red, "start colour");
    ExpectVectorEqual(TransferFunctionEndColor, Blue, "end colour");
}

TEST(TransferFunction, WorkedExampleFromTheBuildToClockZero) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    ASSERT_TRUE(table);
    // The build ran past the end of the sweep: blue, full ramp, entry 255 left at zero.
    ExpectTable(table, Blue, AlphaPattern().Ramp(51, 254), "after the build");

    scene.AnimateTransferFunction(1.0f);
    ExpectTable(table, ColourAt(14.0f, 15.0f), AlphaPattern().Ramp(51, 254), "clock 14");

    // The clock goes from 14 to 7.5, so the ramp ends at trunc(50 * 0.5 + 255 * 0.5) = 152.
    // Entries 51 to 151 keep the ramp, 152 to 205 are cleared, and from 206 up the build's values
    // remain.
    scene.AnimateTransferFunction(6.5f);
    ExpectTable(table, ColourAt(7.5f, 15.0f), AlphaPattern().Ramp(51, 151).Ramp(206, 254),
                "clock 7.5");

    // At clock 0 the ramp end falls back to 50, so no entry of the lower part stays visible.
    scene.AnimateTransferFunction(7.5f);
    ExpectTable(table, Red, AlphaPattern().Ramp(206, 254), "clock 0");
}

TEST(TransferFunction, BuildReturnsTheTableTheAnimationKeepsWriting) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    const float* const storage = table.get();
    scene.AnimateTransferFunction(15.0f);
    EXPECT_EQ(table.get(), storage);
    // One step of 15 s must leave the same table as the 1, 6.5 and 7.5 s steps of the worked
    // example.
    ExpectTable(table, Red, AlphaPattern().Ramp(206, 254), "the same floats after a sweep");
}

TEST(TransferFunction, PauseFreezesClockDirectionAndTable) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    scene.AnimateTransferFunction(1.0f);
    // A real copy is needed, because the handle shares its floats with the scene and would change
    // along with them.
    const std::vector<float> before(table.get(), table.get() + Scene::TransferFunctionFloats);

    scene.Pause();
    scene.HandleMouse(MiddleDrag(-4, 0), 0.0f);
    // The 0 s step matters here: while playing, such a step still rewrites the table with the
    // moved window.
    for (float elapsed : {0.0f, 3.0f, 100.0f}) {
        scene.AnimateTransferFunction(elapsed);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), table.get()))
            << "a paused step of " << elapsed << " s changed the table";
    }

    // Playing resumes from clock 14, still running back, with the moved density window (its
    // ramp now starts after 47).
    scene.Play();
    scene.AnimateTransferFunction(1.0f);
    ExpectTable(table, ColourAt(13.0f, 15.0f), AlphaPattern().Ramp(48, 254),
                "clock 13 after playing");
}

TEST(TransferFunction, ZeroSecondStepRewritesTheTableWithoutMovingTheClock) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    scene.HandleMouse(MiddleDrag(-4, 0), 0.0f); // window 47..252
    scene.AnimateTransferFunction(0.0f);
    // Still blue: the clock stayed at the end. The ramp now starts after 47 and ends at 252;
    // 252..254 keep the alpha of the build.
    ExpectTable(table, Blue, AlphaPattern().Ramp(48, 254), "after a 0 s step");
    scene.AnimateTransferFunction(1.0f);
    ExpectTable(table, ColourAt(14.0f, 15.0f), AlphaPattern().Ramp(48, 254),
                "the direction survived the 0 s step");
}

TEST(TransferFunction, ClockBouncesAndClampsAtBothEnds) {
    struct BounceCase {
        const char* name;
        std::vector<float> steps;  // after the build (clock 15, running back)
        Vector3 colourAfterSteps;  // the clamped end
        Vector3 colourOneSecondOn; // shows the new direction
    };
    // Traces from clock 15: 14.5 then 1 reaches 0.5, then -0.5, which clamps to 0 and turns
    // forward. A step of 15 lands on 0 exactly without turning, so a further second goes below 0
    // and the colour is still red. In the last case 15 and 1 turn the clock at 0, 100 overshoots
    // to 15, and the next second gives 14.
    const BounceCase cases[] = {
        {"clock 0.5 back by 1 s", {14.5f, 1.0f}, Red, ColourAt(1.0f, 15.0f)},
        {"100 s from 14.0 back", {1.0f, 100.0f}, Red, ColourAt(1.0f, 15.0f)},
        {"exactly to 0 keeps running back until below", {15.0f, 0.0f}, Red, ColourAt(0.0f, 15.0f)},
        {"forward past the end", {15.0f, 1.0f, 100.0f}, Blue, ColourAt(14.0f, 15.0f)},
    };
    for (const BounceCase& bounce : cases) {
        Scene scene;
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        for (float elapsed : bounce.steps) {
            scene.AnimateTransferFunction(elapsed);
        }
        // A red component of 1 marks the clock 0 end, where the ramp below 206 is gone; at the
        // other end the full ramp is back.
        ExpectTable(table, bounce.colourAfterSteps,
                    bounce.colourAfterSteps.x == 1.0f ? AlphaPattern().Ramp(206, 254)
                                                      : AlphaPattern().Ramp(51, 254),
                    std::string(bounce.name) + ": at the end");
        scene.AnimateTransferFunction(1.0f);
        const float* entry = table.get();
        EXPECT_EQ(entry[0], bounce.colourOneSecondOn.x) << bounce.name << ": one second on";
        EXPECT_EQ(entry[2], bounce.colourOneSecondOn.z) << bounce.name << ": one second on";
    }
}

TEST(TransferFunction, LoweringTheAnimationTimeBelowTheClockClampsAndTurnsBack) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    for (float elapsed : {15.0f, 1.0f, 10.0f}) { // to 0, bounce, forward to 10
        scene.AnimateTransferFunction(elapsed);
    }
    ASSERT_EQ(table[0], 1.0f - 10.0f / 15.0f) << "clock 10 running forward";
    // The limit sits slightly above 9 because repeated float subtraction need not land on 9
    // exactly.
    while (scene.GetAnimationTime() > 9.05f) {
        scene.DecreaseAnimationTime();
    }
    const float animationTime = scene.GetAnimationTime();
    ASSERT_NEAR(animationTime, 9.0f, 1e-4f);

    // The clock would reach 10.5, past the new end of about 9, so it is set to that end and the
    // blue share is exactly 1.
    scene.AnimateTransferFunction(0.5f);
    EXPECT_EQ(table[2], 1.0f) << "clock clamped to the new end";
    scene.AnimateTransferFunction(1.0f);
    // Uses the time read from the scene, not a literal 9, so that the exact comparison carries the
    // same rounding. The value is about 8 / 9.
    EXPECT_EQ(table[2], (animationTime - 1.0f) / animationTime) << "running back from the end";
}

TEST(TransferFunction, EntryAtTheWindowMinimumIsAlwaysTransparent) {
    // Middle drags that move the lower end to a few places, including past the default width.
    const std::vector<std::vector<GlutWrapper::MouseState>> windows = {
        {},
        {MiddleDrag(-4, 0)},
        {MiddleDrag(0, 4), MiddleDrag(0, 4)},
        {MiddleDrag(0, -4), MiddleDrag(0, -4), MiddleDrag(-4, 0)},
        std::vector<GlutWrapper::MouseState>(34, MiddleDrag(0, 4)),
    };
    for (const auto& drags : windows) {
        Scene scene;
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        for (const GlutWrapper::MouseState& drag : drags) {
            scene.HandleMouse(drag, 0.0f);
        }
        // Read after the drags, since they move it. It serves as an index below, so the chosen
        // drags must keep it inside the table.
        const int minimum = scene.GetDensityWindowMin();
        // With the default sweep these steps bring the clock to about 15, 14.3, 11.3, 6.3, 0 and
        // 15, covering both directions and both ends.
        for (float elapsed : {0.0f, 0.7f, 3.0f, 5.0f, 9.0f, 20.0f}) {
            scene.AnimateTransferFunction(elapsed);
            EXPECT_EQ(table[4 * minimum + 3], 0.0f) << "minimum " << minimum;
        }
    }
}

TEST(TransferFunction, NoAlphaAboveTheRampEndIsClearedOnceTheEndPassesTheWidth) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    // Clock 13.5: end = trunc(50 * 0.1 + 255 * 0.9) = 234, above the width 206.
    scene.AnimateTransferFunction(1.5f);
    // Entries 51 to 233 are rewritten with the same ramp values, and 234 to 254 still hold the
    // build's, so together they read as one unbroken ramp.
    ExpectTable(table, ColourAt(13.5f, 15.0f), AlphaPattern().Ramp(51, 254), "end 234");
}

} // namespace
} // namespace Corvane
