/*
 * Captures stderr around a scoped reporter and compares everything printed as one string, so that
 * skipped steps and line clearing are checked together.
 */
#include "ProgressReporter.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane::Testing {
namespace {

TEST(ProgressReporterTest, ShowsEachStepOnlyGoingForwardAndClearsItsLine) {
    testing::internal::CaptureStderr();
    {
        ProgressReporter progress(true);
        progress.Report("Resampling", 0.24);
        progress.Report("Resampling", 0.12);
        progress.Report("Resampling", 0.5);
        progress.Finish();
        // After Finish a lower fraction shows again: 10 % is printed although 50 % came before.
        progress.Report("Resampling", 0.1);
    }
    // Read after the scope ends, because the closing \r\033[K comes with the reporter's
    // destruction.
    const std::string shown = testing::internal::GetCapturedStderr();

    EXPECT_EQ(shown, "\r\033[KResampling  24 %\r\033[KResampling  50 %\r\033[K"
                     "\r\033[KResampling  10 %\r\033[K");
}

TEST(ProgressReporterTest, DisabledPrintsNothing) {
    testing::internal::CaptureStderr();
    {
        ProgressReporter progress(false);
        progress.Report("Reading", 0.5);
        progress.Finish();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace Corvane::Testing
