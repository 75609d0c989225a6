/*
 * Checks the six text lines that StatisticsText::Compose builds from an elapsed time and a Scene.
 * The tests put a Scene into a known state through its step, time, mouse and start window calls,
 * compose the lines and compare exact strings, so spacing and rounding count too. Separate tests
 * cover the default scene, the layout constants, number formatting, changes to the scene and
 * windows shown in a scan's own values.
 */
#include "corvane/runner/StatisticsText.h"

#include "corvane/scene/Scene.h"
#include "corvane/window/MouseState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Corvane {
namespace {

// These have the values of GLUT_MIDDLE_BUTTON and GLUT_DOWN.
constexpr int MiddleButton = 1;
constexpr int ButtonDown = 0;

TEST(StatisticsTextTest, DefaultSceneGivesTheSixLines) {
    const Scene scene;
    const StatisticsText::Lines lines = StatisticsText::Compose(0.25f, scene);
    // The whole set is compared at once, so order matters as well as text. The width counts both
    // ends: 255 - 50 + 1 = 206.
    const StatisticsText::Lines expected = {"Frame time: 0.25s",       "Animation time:15s",
                                            "Step size: 0.001",        "Number of steps: 1000",
                                            "Density window: 50, 255", "Density window width: 206"};
    EXPECT_EQ(lines, expected);
}

TEST(StatisticsTextTest, LinesSitFifteenPixelsApartFromTheBottomAndStartLeftOfTheRightEdge) {
    // Index 0 is the top line: 10 + 5 * 15 = 85, down to 10 for the last.
    const int expectedY[6] = {85, 70, 55, 40, 25, 10};
    for (int line = 0; line < 6; ++line) {
        EXPECT_EQ(StatisticsText::LineY[line], expectedY[line]) << "line " << line + 1;
    }
    // The margin is 230, so in a window 800 pixels wide the text starts at x = 570.
    EXPECT_EQ(800 - StatisticsText::RightMargin, 570);
    EXPECT_EQ(StatisticsTextColor.x, 0.0f);
    EXPECT_EQ(StatisticsTextColor.y, 0.0f);
    EXPECT_EQ(StatisticsTextColor.z, 1.0f);
}

// The stream's default: general notation, six significant digits, no trailing zeros, exponent
// below 0.0001 and from a million on.
TEST(StatisticsTextTest, FrameTimeUsesGeneralNotation) {
    // The cases sit on both sides of each switch in notation. The choice is made after rounding to
    // six digits: 0.0001f is stored slightly below 0.0001, yet rounds up to it and stays out of
    // exponent form.
    const struct {
        float elapsedTime;
        const char* line;
    } cases[] = {
        {0.25f, "Frame time: 0.25s"},
        {0.0f, "Frame time: 0s"},
        {1.0f, "Frame time: 1s"},
        {0.1234567f, "Frame time: 0.123457s"},
        {0.0001f, "Frame time: 0.0001s"},
        {0.00005f, "Frame time: 5e-05s"},
        {999999.0f, "Frame time: 999999s"},
        {1000000.0f, "Frame time: 1e+06s"},
        {1234567.0f, "Frame time: 1.23457e+06s"},
    };
    const Scene scene;
    for (const auto& testCase : cases) {
        EXPECT_EQ(StatisticsText::Compose(testCase.elapsedTime, scene)[0], testCase.line)
            << "elapsed " << testCase.elapsedTime;
    }
}

// The moved position comes first and the starting point (100, 100) last. Window y grows downwards,
// so a negative dy is a drag upwards.
GlutWrapper::MouseState MiddleDrag(int dx, int dy) {
    return GlutWrapper::MouseState(MiddleButton, ButtonDown, 100 + dx, 100 + dy, 100, 100);
}

// Runs the action before returning, which is why the callers' lambdas may capture their scene by
// reference.
void Repeat(int times, const std::function<void()>& action) {
    for (int i = 0; i < times; ++i) {
        action();
    }
}

// Each case changes the scene as the menu or the mouse would and names the line it must show.
TEST(StatisticsTextTest, LinesFollowTheSceneAtTheMomentOfComposing) {
    // Repeat counts go past the limits on purpose: 400 increases of 0.1 would take 15 to 55, but
    // the time stops near 50.1. Float rounding is part of the expected text. Ten decreases of
    // 0.0001 from 0.001 leave a tiny positive residue instead of zero, so an eleventh is still
    // accepted and gives -0.0001. In the upward drag the width of 212 is more than the 209
    // densities from 47 to 255, so it can't be worked out from the two ends shown.
    const struct {
        const char* change;
        std::function<void(Scene&)> apply;
        // Zero-based index into the composed lines.
        int line;
        const char* text;
    } cases[] = {
        {"one step number decrease", [](Scene& s) { s.DecreaseStepNumber(); }, 3,
         "Number of steps: 975"},
        {"forty step number decreases",
         [](Scene& s) { Repeat(40, [&s] { s.DecreaseStepNumber(); }); }, 3, "Number of steps: 0"},
        {"one animation time increase", [](Scene& s) { s.IncreaseAnimationTime(); }, 1,
         "Animation time:15.1s"},
        {"animation time increased until refused",
         [](Scene& s) { Repeat(400, [&s] { s.IncreaseAnimationTime(); }); }, 1,
         "Animation time:50.0998s"},
        {"animation time decreased until refused",
         [](Scene& s) { Repeat(200, [&s] { s.DecreaseAnimationTime(); }); }, 1,
         "Animation time:0.999979s"},
        {"ten step decreases leave a tiny residue",
         [](Scene& s) { Repeat(10, [&s] { s.DecreaseStep(); }); }, 2, "Step size: 1.45519e-11"},
        {"eleven step decreases go negative",
         [](Scene& s) { Repeat(11, [&s] { s.DecreaseStep(); }); }, 2, "Step size: -0.0001"},
        {"step increased until refused",
         [](Scene& s) { Repeat(10000, [&s] { s.IncreaseStep(); }); }, 2, "Step size: 1.00005"},
        {"middle drag upwards", [](Scene& s) { s.HandleMouse(MiddleDrag(0, -4), 0.0f); }, 4,
         "Density window: 47, 255"},
        {"middle drag upwards", [](Scene& s) { s.HandleMouse(MiddleDrag(0, -4), 0.0f); }, 5,
         "Density window width: 212"},
        {"middle drag to the left", [](Scene& s) { s.HandleMouse(MiddleDrag(-4, 0), 0.0f); }, 4,
         "Density window: 47, 252"},
        {"pause", [](Scene& s) { s.Pause(); }, 1, "Animation time:15s"},
    };
    for (const auto& testCase : cases) {
        // A new scene for each case keeps one case's changes out of the next.
        Scene scene;
        testCase.apply(scene);
        EXPECT_EQ(StatisticsText::Compose(0.25f, scene)[testCase.line], testCase.text)
            << testCase.change;
    }
}

// A scan opened by name shows its window in its own values, as the drags move it: a CT's default
// window is -704.7 to 505.9 HU, densities 50 to 255 of -1000 to 500 HU on 0 to 254. The lines keep
// to their room beside the window's edge (25 glyphs): the unit goes first, then digits, down to
// whole numbers. The default volume keeps its densities (above).
TEST(StatisticsTextTest, AScansDensityLinesShowItsValuesInItsUnit) {
    const struct {
        const char* name;
        ValueMapping codes;
        // Gives the values at densities 0 and 255. For the CT, density 50 is -1000 + 50 / 255 *
        // 1505.9 = -704.7, shown as -705. The width here is the plain difference of the ends,
        // 505.9 + 704.7 = 1210.6, without the extra one of the density count.
        ValueMapping windowed;
        // Pixels dragged upwards. Six pixels move both ends by 24 HU and leave the width alone;
        // zero leaves the start window as it was.
        int controlUp;
        const char* window;
        const char* width;
    } cases[] = {
        {"CT", ValueMapping(2, -1024.0, 3071.0, "HU"),
         ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"), 0,
         "Density window: -705, 506", "Density window width: 1211"},
        {"CT after a Ctrl drag up", ValueMapping(2, -1024.0, 3071.0, "HU"),
         ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"), 6,
         "Density window: -681, 530", "Density window width: 1211"},
        {"no unit", ValueMapping(2, 0.0, 1000.0, ""), ValueMapping(1, 0.0, 1000.0, ""), 0,
         "Density window: 196, 1000", "Density window width: 804"},
        {"a short range in its unit", ValueMapping(2, 0.0, 2.0, "mm"),
         ValueMapping(1, 0.0, 2.0, "mm"), 0, "Density window: 0.3922, 2",
         "Density window width: 1.61"},
    };
    for (const auto& row : cases) {
        Scene scene;
        // The mappings and table are set before the transfer function is built, and the drag comes
        // last so that it moves the row's own start window.
        scene.SetValueMapping(row.codes);
        scene.SetStartWindow(row.windowed);
        scene.SetStartTable(TransferTable::Bone);
        scene.BuildTransferFunction();
        scene.HandleMouse(
            GlutWrapper::MouseState(0, ButtonDown, 400, 300 - row.controlUp, 400, 300, false, true),
            0.0f);
        const StatisticsText::Lines lines = StatisticsText::Compose(0.25f, scene);
        EXPECT_EQ(lines[4], row.window) << row.name;
        EXPECT_EQ(lines[5], row.width) << row.name;
    }
}

} // namespace
} // namespace Corvane
