#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/Scene.h"
#include "corvane/window/MouseState.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane {
namespace SceneTest {

// A 4 x 4 matrix as written on paper, row by row.
using Rows = float[16];

inline void ExpectMatrixNear(const Matrix4& actual, const Rows expected, float tolerance,
                             const std::string& what) {
    for (int index = 0; index < 16; ++index) {
        EXPECT_NEAR(actual.Data()[index], expected[index], tolerance)
            << what << ", row " << index / 4 << ", column " << index % 4;
    }
}

inline void ExpectMatrixEqual(const Matrix4& actual, const Matrix4& expected,
                              const std::string& what) {
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(actual.Data()[index], expected.Data()[index])
            << what << ", row " << index / 4 << ", column " << index % 4;
    }
}

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance,
                             const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectVectorEqual(const Vector3& actual, const Vector3& expected,
                              const std::string& what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

// GLUT's values, as the window framework reports them.
const int LeftButton = 0;
const int MiddleButton = 1;
const int RightButton = 2;
const int ButtonDown = 0;
const int ButtonUp = 1;

// One mouse event that moved the pointer by (dx, dy) from an arbitrary start.
inline GlutWrapper::MouseState Moved(int button, int state, int dx, int dy) {
    const int startX = 400;
    const int startY = 300;
    return GlutWrapper::MouseState(button, state, startX + dx, startY + dy, startX, startY);
}

inline GlutWrapper::MouseState MiddleDrag(int dx, int dy) {
    return Moved(MiddleButton, ButtonDown, dx, dy);
}

inline GlutWrapper::MouseState LeftDrag(int dx, int dy) {
    return Moved(LeftButton, ButtonDown, dx, dy);
}

// The eye position in world space, recovered from the view matrix.
inline Vector3 EyeOf(const Scene& scene) {
    return scene.GetViewMatrix().InverseRigid().GetTranslation();
}

} // namespace SceneTest
} // namespace Corvane
