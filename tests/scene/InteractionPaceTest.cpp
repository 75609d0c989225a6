#include "corvane/scene/InteractionPace.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

// Frames are reduced from the first moving input until it has rested for the rest time, and
// every new input starts the rest again.
TEST(InteractionPaceTest, MovingFromAnInputUntilItRests) {
    InteractionPace pace;
    EXPECT_FALSE(pace.Moving(0.0)) << "nothing has moved yet";
    EXPECT_FALSE(pace.Moving(100.0));

    pace.InputMoved(10.0);
    pace.FrameDrawn();
    const struct {
        double now;
        bool moving;
    } cases[] = {
        {10.0, true},
        {10.0 + InteractionPace::RestSeconds * 0.99, true},
        {10.0 + InteractionPace::RestSeconds, false},
        {25.0, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(pace.Moving(testCase.now), testCase.moving) << "at " << testCase.now << " s";
    }

    pace.InputMoved(10.2);
    pace.FrameDrawn();
    EXPECT_TRUE(pace.Moving(10.4)) << "a later input starts the rest again";
    EXPECT_FALSE(pace.Moving(10.2 + InteractionPace::RestSeconds));
}

// A frame slower than the rest time still shows the move reduced, once.
TEST(InteractionPaceTest, TheFrameAfterAMoveIsReducedHoweverLateItComes) {
    InteractionPace pace;
    pace.InputMoved(1.0);
    EXPECT_TRUE(pace.Moving(5.0));
    pace.FrameDrawn();
    EXPECT_FALSE(pace.Moving(5.0));
}

} // namespace
} // namespace Corvane
