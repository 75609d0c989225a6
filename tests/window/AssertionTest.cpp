// The window's checks must survive a release build: compile this file as one.
#ifndef NDEBUG
#define NDEBUG
#endif

#include "corvane/window/Assertion.h"
#include "corvane/window/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// EXPECT_DEATH runs the statement in a child process and matches its standard error. The
// variable's name is part of the test, as the message has to quote the expression.
TEST(AssertionDeathTest, FailureStopsTheProgramWithTheExpressionAndFileEvenUnderNdebug) {
    const int* m_mouseListener = nullptr;
    EXPECT_DEATH(GLUTWRAPPER_ASSERT(m_mouseListener),
                 "^Assertion failed: m_mouseListener, file .*AssertionTest\\.cpp, line [0-9]+\n$");
}

TEST(AssertionDeathTest, PassingCheckDoesNothing) {
    const int value = 1;
    const int* pointer = &value;
    GLUTWRAPPER_ASSERT(pointer);
    SUCCEED();
}

TEST(AssertionDeathTest, WindowWithoutRunnerStopsBeforeTouchingGlut) {
    char name[] = "window";
    char* arguments[] = {name, nullptr};
    const std::vector<GlutWrapper::MenuEntry> entries;
    // The pattern wants the check on runner in Window.cpp, and its ^ and $ leave no room for other
    // output, such as a GLUT complaint about the display.
    EXPECT_DEATH(GlutWrapper::Window(1, arguments, 0, 0, 100, 100, "no runner", nullptr, entries,
                                     nullptr, nullptr, nullptr, false),
                 "^Assertion failed: runner, file .*Window\\.cpp, line [0-9]+\n$");
}

} // namespace
