// The size of frames while the view moves, from made-up frame times: it settles where a frame
// costs the budget, at any window size, within its limits.
#include "corvane/scene/FrameBudget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Corvane {
namespace {

// A renderer whose frames cost a fixed time plus a time per pixel.
double FrameCost(double fixedSeconds, double secondsPerPixel, long pixels) {
    return fixedSeconds + secondsPerPixel * static_cast<double>(pixels);
}

// Frames drawn one after the other at the budget's choice, as the viewer draws them.
double SettledFrameSeconds(FrameBudget& budget, int width, int height, double fixedSeconds,
                           double secondsPerPixel) {
    double seconds = 0.0;
    for (int frame = 0; frame < 30; ++frame) {
        const double scale = budget.Scale(width, height);
        const long pixels = std::lround(width * scale) * std::lround(height * scale);
        seconds = FrameCost(fixedSeconds, secondsPerPixel, pixels);
        budget.FrameTook(seconds, pixels);
    }
    return seconds;
}

TEST(FrameBudgetTest, StartsAtAThirdAndSettlesWhereAFrameCostsTheBudget) {
    const struct {
        int width;
        int height;
        double secondsPerPixel;
    } cases[] = {
        {800, 600, 0.3 / (800 * 600)},     // a full frame of 300 ms
        {1920, 1080, 0.15 / (800 * 600)},  // a faster one on a large window
        {1600, 1200, 1.0 / (1600 * 1200)}, // a second a full frame
    };
    for (const auto& window : cases) {
        FrameBudget budget;
        EXPECT_DOUBLE_EQ(budget.Scale(window.width, window.height), 1.0 / 3.0);
        const double settled =
            SettledFrameSeconds(budget, window.width, window.height, 0.002, window.secondsPerPixel);
        // Within the scale's steps below the budget.
        EXPECT_NEAR(settled, FrameBudget::FrameSeconds, 0.012)
            << window.width << " x " << window.height;
        EXPECT_LT(budget.Scale(window.width, window.height), 1.0);
    }
}

TEST(FrameBudgetTest, StaysWithinAQuarterAndTheWholeWindow) {
    FrameBudget slow;
    SettledFrameSeconds(slow, 1920, 1080, 0.0, 10.0 / (1920 * 1080));
    EXPECT_EQ(slow.Scale(1920, 1080), FrameBudget::SmallestScale);

    FrameBudget fast;
    SettledFrameSeconds(fast, 400, 300, 0.0, 0.01 / (400 * 300));
    EXPECT_EQ(fast.Scale(400, 300), 1.0) << "a fast frame is not reduced at all";
    EXPECT_LT(fast.Scale(4000, 3000), 1.0) << "the same renderer on a far larger window";
}

TEST(FrameBudgetTest, OneSlowFrameDoesNotHalveThePicture) {
    FrameBudget budget;
    SettledFrameSeconds(budget, 800, 600, 0.0, 0.3 / (800 * 600));
    const double settled = budget.Scale(800, 600);
    const long pixels = std::lround(800 * settled) * std::lround(600 * settled);
    budget.FrameTook(4.0 * FrameBudget::FrameSeconds, pixels);
    EXPECT_GT(budget.Scale(800, 600), 0.9 * settled);
    budget.FrameTook(0.0, pixels);
    budget.FrameTook(1.0, 0);
    EXPECT_GT(budget.Scale(800, 600), 0.9 * settled) << "no time or no pixels teach nothing";
    for (int frame = 0; frame < 3; ++frame) {
        budget.FrameTook(4.0 * FrameBudget::FrameSeconds, pixels);
    }
    EXPECT_LT(budget.Scale(800, 600), 0.6 * settled) << "a view that stays slow is followed";
    budget.Reset();
    EXPECT_DOUBLE_EQ(budget.Scale(800, 600), 1.0 / 3.0);
}

} // namespace
} // namespace Corvane
