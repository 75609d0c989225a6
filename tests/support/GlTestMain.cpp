#include "support/GlTestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Environments are set up by RUN_ALL_TESTS only when tests actually run, never for
    // --gtest_list_tests, so test discovery needs no display.
    ::testing::AddGlobalTestEnvironment(new Corvane::Testing::GlTestEnvironment());
    return RUN_ALL_TESTS();
}
