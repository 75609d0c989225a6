#pragma once

#include <gtest/gtest.h>

namespace Corvane::Testing {

// The OpenGL context of a GL test executable: one hidden double-buffered GLUT window of
// WindowWidth x WindowHeight, created in SetUp (so listing the tests needs no display)
// with GLEW initialised. It lives until the process ends; every test of the executable shares it.
//
// Link a test with `corvane_add_test(<name> SOURCES ... MAIN corvane_gl_test_main GL)` to get a
// main that registers this environment. Needs DISPLAY (the test command runs GL tests under Xvfb).
// Read pixels from the back buffer before any swap: the front buffer under Xvfb is not reliable.
class GlTestEnvironment : public ::testing::Environment {
public:
    static constexpr int WindowWidth = 800;
    static constexpr int WindowHeight = 600;

    void SetUp() override;

    // Puts back the state a fresh context has in everything the viewer touches (program, buffer
    // and texture bindings on units 0 and 1, enabled arrays and capabilities, matrices, viewport
    // and clear colour), so a test does not see what an earlier test left.
    static void ResetState();
    // The GLUT window's id.
    static int WindowId();

private:
    static int m_windowId;
};

} // namespace Corvane::Testing
