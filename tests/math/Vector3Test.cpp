/*
 * Checks the three-component vector: construction, cross and dot products, length, normalizing,
 * the operators and interpolation. Results that floats hold exactly are compared exactly, while
 * normalized ones get a small tolerance. Two edge cases are fixed as behaviour: normalizing a zero
 * vector gives NaNs, and Lerp neither rounds at its ends nor clamps beyond them.
 */
#include "corvane/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Corvane {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Suits small whole numbers and binary fractions, where float arithmetic does not round.
void ExpectExact(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

TEST(Vector3, DefaultIsZeroAndComponentsKeepTheirOrder) {
    ExpectExact(Vector3(), Vector3(0.0f, 0.0f, 0.0f), "default");
    const Vector3 v(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
}

TEST(Vector3, CrossProductIsRightHanded) {
    struct Case {
        Vector3 a, b, expected;
        const char* name;
    };
    // Swapping the operands flips the sign, and parallel vectors give zero. The general row is
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "x cross y"},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, "y cross x"},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "y cross z"},
        {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}, "parallel"},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, "general"},
    };
    for (const Case& c : cases) {
        ExpectExact(c.a.Cross(c.b), c.expected, c.name);
    }
}

TEST(Vector3, DotLengthAndNormalize) {
    EXPECT_EQ(Vector3(1, 2, 3).Dot(Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vector3(3, 4, 0).Length(), 5.0f);
    Vector3 v(3, 4, 0);
    v.Normalize();
    // 3/5 and 4/5 have no exact float, hence the tolerance.
    ExpectNear(v, Vector3(0.6f, 0.8f, 0.0f), 1e-7f, "normalized (3, 4, 0)");
    EXPECT_NEAR(v.Length(), 1.0f, 1e-7f);
}

TEST(Vector3, NormalizeOfZeroGivesNaNsWithoutThrowing) {
    Vector3 zero;
    // The length is 0, so each component becomes 0/0. Nothing is thrown, and a caller that may
    // hold a zero vector has to test for it.
    EXPECT_NO_THROW(zero.Normalize());
    EXPECT_TRUE(std::isnan(zero.x));
    EXPECT_TRUE(std::isnan(zero.y));
    EXPECT_TRUE(std::isnan(zero.z));
}

TEST(Vector3, ArithmeticOperators) {
    ExpectExact(Vector3(1, 2, 3) - Vector3(3, 2, 1), Vector3(-2, 0, 2), "difference");
    ExpectExact(Vector3(1, 2, 3) + Vector3(3, 2, 1), Vector3(4, 4, 4), "sum");
    ExpectExact(Vector3(1, -2, 3) * 2.0f, Vector3(2, -4, 6), "scaled");
    ExpectExact(-Vector3(1, -2, 3), Vector3(-1, 2, -3), "negated");
}

TEST(Vector3, LerpIsExactAtItsEndsAndExtrapolates) {
    const Vector3 red(1, 0, 0);
    const Vector3 blue(0, 0, 1);
    struct Case {
        float t;
        Vector3 expected;
    };
    // At t = 2 the result runs on past blue: 1 + 2 * (0 - 1) = -1 in x and 0 + 2 * (1 - 0) = 2 in
    // z.
    const Case cases[] = {{0.0f, red}, {1.0f, blue}, {0.25f, {0.75f, 0, 0.25f}}, {2.0f, {-1, 0, 2}}};
    for (const Case& c : cases) {
        ExpectExact(Lerp(red, blue, c.t), c.expected, "t = " + std::to_string(c.t));
    }
    // Ends stay exact for values that do not survive a (1 - t) * a + t * b round trip.
    const Vector3 a(0.1f, 1e-8f, 12345.678f);
    const Vector3 b(-3.3f, 7.0f, 0.3f);
    ExpectExact(Lerp(a, b, 0.0f), a, "t = 0, awkward values");
    // Computed as a + (b - a), z would lose digits of 0.3, because floats near 12345 are about
    // 0.001 apart.
    ExpectExact(Lerp(a, b, 1.0f), b, "t = 1, awkward values");
}

TEST(Vector3, SelfAssignmentAndCopiesAreIndependent) {
    Vector3 v(1, 2, 3);
    Vector3& alias = v;
    v = alias;
    ExpectExact(v, Vector3(1, 2, 3), "self-assigned");
    Vector3 copy(v);
    copy.x = 9;
    EXPECT_EQ(v.x, 1.0f);
}

} // namespace
} // namespace Corvane
