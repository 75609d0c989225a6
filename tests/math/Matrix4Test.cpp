/*
 * Checks the 4 x 4 matrix against values worked out by hand: the projection, the look-at view, the
 * rotations, products, the rigid inverse and the transpose. Expected matrices are written in rows,
 * in storage order, and points are columns, so the right-hand factor of a product acts first. The
 * helpers compare entry by entry, with a tolerance where rounding enters and without one where the
 * result must be exact. Later tests combine the same pieces into the viewer's model matrix and
 * into random rigid motions.
 */
#include "corvane/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace Corvane {
namespace {

// Rows of a 4 x 4 matrix as written on paper (row-major, the same order as storage).
using Rows = float[16];

// A tolerance of 0 asks for equal values, though 0 and -0 still count as equal. A NaN fails at any
// tolerance.
void ExpectMatrixNear(const Matrix4& actual, const Rows expected, float tolerance,
                      const std::string& what) {
    for (int index = 0; index < 16; ++index) {
        EXPECT_NEAR(actual.Data()[index], expected[index], tolerance)
            << what << ", index " << index << " (row " << index / 4 << ", column " << index % 4
            << ")";
    }
}

// For results that must come through without rounding, such as copies and products with the
// identity.
void ExpectMatrixExact(const Matrix4& actual, const Matrix4& expected, const std::string& what) {
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(actual.Data()[index], expected.Data()[index]) << what << ", index " << index;
    }
}

// The tolerance holds for each component, not for the distance between the points.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance,
                      const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

const Rows IdentityRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Read from the right: the unit cube is centred on the origin, turned 180 degrees about y, then
// -90 about x. The corner (0, 0, 0) goes to (-0.5, -0.5, -0.5), then (0.5, -0.5, 0.5), then (0.5,
// 0.5, 0.5). The leading identity changes nothing.
Matrix4 ViewerModelMatrix() {
    Matrix4 translation;
    translation.SetTranslation(Vector3(-0.5f, -0.5f, -0.5f));
    Matrix4 rotationY;
    rotationY.SetRotationY(180.0f);
    Matrix4 rotationX;
    rotationX.SetRotationX(-90.0f);
    return Matrix4() * (rotationX * rotationY) * translation;
}

TEST(Matrix4, DefaultAndSetIdentityAreTheIdentity) {
    ExpectMatrixNear(Matrix4(), IdentityRows, 0.0f, "default");
    Matrix4 m;
    // Fills the matrix with entries unlike the identity's, including a 0 in the last place and a
    // -1 before it, so that SetIdentity has to write the zeros as well as the ones.
    m.SetPerspective(45, 1.3333334f, 0.1f, 1000);
    m.SetIdentity();
    ExpectMatrixNear(m, IdentityRows, 0.0f, "after SetIdentity");
}

TEST(Matrix4, PerspectiveMatchesTheOpenGlProjection) {
    Matrix4 m;
    m.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    const float focal = 1.0f + std::sqrt(2.0f); // 1 / tan 22.5 degrees
    // The first entry is the focal length over the aspect ratio, and 1 / (4/3) is 0.75. The -1 in
    // the last row makes w the distance ahead of the eye, because the camera looks along -z.
    const Rows expected = {focal * 0.75f,
                           0,
                           0,
                           0,
                           0,
                           focal,
                           0,
                           0,
                           0,
                           0,
                           (1000.0f + 0.1f) / (0.1f - 1000.0f),
                           (2 * 1000.0f * 0.1f) / (0.1f - 1000.0f),
                           0,
                           0,
                           -1,
                           0};
    ExpectMatrixNear(m, expected, 2e-6f, "perspective(45, 4/3, 0.1, 1000)");
    // These two are checked exactly: w must be the negated z with nothing added.
    EXPECT_EQ(m.Data()[15], 0.0f);
    EXPECT_EQ(m.Data()[14], -1.0f);
}

TEST(Matrix4, TransformPointIgnoresRowThreeAndNeverDivides) {
    Matrix4 projection;
    projection.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    const Vector3 image = projection.TransformPoint(Vector3(0, 0, -1));
    // Row 2 applied to (0, 0, -1, 1): (f + n - 2fn) / (f - n) = 800.1 / 999.9, about 0.8002.
    const float expectedZ = (1000.0f + 0.1f - 2 * 1000.0f * 0.1f) / (1000.0f - 0.1f);
    ExpectVectorNear(image, Vector3(0, 0, expectedZ), 1e-6f, "projected (0, 0, -1)");
}

// A point at distance d straight ahead lands in the middle of the picture at depth (f + n - 2fn/d)
// / (f - n); one off the axis lands at focal * offset / d across.
TEST(Matrix4, ProjectPointDividesByTheDistanceAhead) {
    Matrix4 projection;
    projection.SetPerspective(45.0f, 1.3333334f, 0.1f, 1000.0f);
    const float focal = 1.0f + std::sqrt(2.0f);
    const Vector3 ahead = projection.ProjectPoint(Vector3(0, 0, -2));
    // At distance 2 the term 2fn/d is 100, so the depth is 900.1 / 999.9, about 0.9002.
    const float expectedZ = (1000.0f + 0.1f - 2 * 1000.0f * 0.1f / 2.0f) / (1000.0f - 0.1f);
    ExpectVectorNear(ahead, Vector3(0, 0, expectedZ), 1e-6f, "projected (0, 0, -2)");
    // At distance 4, x is 2.4142 * 0.75 * 0.5 / 4, about 0.2263, and y is -2.4142 * 0.25 / 4,
    // about -0.1509. Only x carries the aspect ratio.
    const Vector3 offAxis = projection.ProjectPoint(Vector3(0.5f, -0.25f, -4));
    const float farZ = (1000.0f + 0.1f - 2 * 1000.0f * 0.1f / 4.0f) / (1000.0f - 0.1f);
    ExpectVectorNear(offAxis, Vector3(focal * 0.75f * 0.5f / 4, -focal * 0.25f / 4, farZ), 1e-6f,
                     "projected (0.5, -0.25, -4)");
}

TEST(Matrix4, LookAtFromTheDefaultCamera) {
    Matrix4 view;
    view.SetLookAt(Vector3(0, 0, 2), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The camera's axes are already the world's, so only the shift of -2 along z remains, and no
    // rounding is allowed.
    const Rows expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1};
    ExpectMatrixNear(view, expected, 0.0f, "look-at from (0, 0, 2)");
}

TEST(Matrix4, LookAtFromTheSide) {
    Matrix4 view;
    view.SetLookAt(Vector3(-2, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The rows are the camera's right, up and backward axes. Looking along +x with y up, right is
    // (1, 0, 0) x (0, 1, 0) = (0, 0, 1) and backward is (-1, 0, 0). The last column is minus each
    // axis dotted with the eye: for backward, -((-1) * (-2)) = -2.
    const Rows expected = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -2, 0, 0, 0, 1};
    ExpectMatrixNear(view, expected, 1e-7f, "look-at from (-2, 0, 0)");
}

TEST(Matrix4, LookAtDegeneratesToNaNsWhenEyeEqualsTarget) {
    Matrix4 view;
    view.SetLookAt(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
    // With no direction to look in, normalizing divides 0 by 0. One entry of the right axis and
    // one of the backward axis show that the NaNs spread instead of an error being raised, so a
    // caller must keep eye and target apart.
    EXPECT_TRUE(std::isnan(view.Data()[0]));
    EXPECT_TRUE(std::isnan(view.Data()[10]));
}

TEST(Matrix4, RotationsTurnTheAxesTheStatedWay) {
    struct Case {
        char axis;
        float degrees;
        Vector3 point, expected;
    };
    // Turns about x and z follow the right-hand rule: +Y goes to +Z, and +X goes to +Y. Turns
    // about y go the other way, so changing the sign of one setter to match the others would break
    // the rows for y.
    const Case cases[] = {
        {'y', 90, {0, 0, 1}, {-1, 0, 0}}, // +Z towards -X: not the right-hand form
        {'y', 90, {1, 0, 0}, {0, 0, 1}},  {'y', -90, {0, 0, 1}, {1, 0, 0}},
        {'x', 90, {0, 1, 0}, {0, 0, 1}},  {'x', 90, {0, 0, 1}, {0, -1, 0}},
        {'z', 90, {1, 0, 0}, {0, 1, 0}},  {'z', 90, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 rotation;
        // Any letter other than x or y falls through to z, so a new row needs one of these three.
        if (c.axis == 'x') {
            rotation.SetRotationX(c.degrees);
        } else if (c.axis == 'y') {
            rotation.SetRotationY(c.degrees);
        } else {
            rotation.SetRotationZ(c.degrees);
        }
        ExpectVectorNear(rotation.TransformPoint(c.point), c.expected, 1e-7f,
                         std::string("rotation about ") + c.axis + " by " +
                             std::to_string(c.degrees));
    }
}

TEST(Matrix4, ProductsWithTheIdentityAreExact) {
    // A rotation times a translation gives entries that are not round numbers. Multiplying them by
    // 1 and adding zeros must still return them bit for bit, so the comparison has no tolerance.
    Matrix4 general;
    general.SetRotationX(33.3f);
    Matrix4 translation;
    translation.SetTranslation(Vector3(0.1f, -7.7f, 1e-3f));
    general = general * translation;
    const Matrix4 identity;
    ExpectMatrixExact(identity * general, general, "I * M");
    ExpectMatrixExact(general * identity, general, "M * I");
}

TEST(Matrix4, ProductAppliesTheRightOperandFirst) {
    Matrix4 translation;
    translation.SetTranslation(Vector3(1, 0, 0));
    Matrix4 rotation;
    rotation.SetRotationZ(90);
    // Translate (0,0,0) to (1,0,0), then rotate to (0,1,0).
    ExpectVectorNear((rotation * translation).TransformPoint(Vector3()), Vector3(0, 1, 0), 1e-7f,
                     "R * T");
    // In the other order the rotation leaves the origin where it is, and the translation then
    // takes it to (1, 0, 0).
    ExpectVectorNear((translation * rotation).TransformPoint(Vector3()), Vector3(1, 0, 0), 1e-7f,
                     "T * R");
}

TEST(Matrix4, ProductMayBeAssignedBackToAnOperand) {
    Matrix4 m;
    m.SetRotationY(30);
    Matrix4 expected;
    expected.SetRotationY(60);
    // The target is also both operands, so the product has to be complete before any entry of m is
    // overwritten. Two turns of 30 degrees make 60.
    m = m * m;
    ExpectMatrixNear(m, expected.Data(), 1e-6f, "m = m * m");
}

TEST(Matrix4, ViewerModelMatrixAndTheCameraInModelSpace) {
    const Matrix4 model = ViewerModelMatrix();
    // The turned axes send x to -x and swap y and z with a change of sign. The last column is
    // where the corner (0, 0, 0) lands.
    const Rows expected = {-1, 0, 0, 0.5f, 0, 0, -1, 0.5f, 0, -1, 0, 0.5f, 0, 0, 0, 1};
    ExpectMatrixNear(model, expected, 1e-7f, "model matrix");
    // The inverse takes off the shift and then turns back: (0, 0, 2) less (0.5, 0.5, 0.5) is
    // (-0.5, -0.5, 1.5), which the transposed rotation takes to (0.5, -1.5, 0.5). In model space
    // the camera therefore looks at the cube from the side of negative y.
    ExpectVectorNear(model.InverseRigid().TransformPoint(Vector3(0, 0, 2)),
                     Vector3(0.5f, -1.5f, 0.5f), 1e-6f, "camera in model space");
    ExpectVectorNear(model.TransformPoint(Vector3(0, 0, 0)), Vector3(0.5f, 0.5f, 0.5f), 1e-6f,
                     "corner (0, 0, 0)");
    ExpectVectorNear(model.TransformPoint(Vector3(1, 1, 1)), Vector3(-0.5f, -0.5f, -0.5f), 1e-6f,
                     "corner (1, 1, 1)");
}

TEST(Matrix4, InverseRigidOfTranslationAndRotation) {
    Matrix4 translation;
    translation.SetTranslation(Vector3(1, -2, 3));
    // Without a rotation, the inverse just negates the shift.
    const Rows inverseTranslation = {1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1, -3, 0, 0, 0, 1};
    ExpectMatrixNear(translation.InverseRigid(), inverseTranslation, 0.0f, "translation");

    Matrix4 rotation;
    rotation.SetRotationX(37);
    Matrix4 transposed = rotation;
    transposed.Transpose();
    // For a pure rotation the inverse is the transpose. Its entries are only moved, never
    // recomputed, hence the tolerance of 0.
    ExpectMatrixNear(rotation.InverseRigid(), transposed.Data(), 0.0f, "rotation");
}

TEST(Matrix4, RandomRigidTimesItsInverseIsTheIdentity) {
    // The fixed seed repeats the same trials on every run with the same standard library, so a
    // trial number in a failure can be found again.
    std::mt19937 generator(20261215);
    std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix4 rx, ry, rz, t;
        rx.SetRotationX(angle(generator));
        ry.SetRotationY(angle(generator));
        rz.SetRotationZ(angle(generator));
        t.SetTranslation(Vector3(offset(generator), offset(generator), offset(generator)));
        // Rotations and a shift only, without scale or projection: InverseRigid needs a rigid
        // matrix, and other kinds have no place in this product.
        const Matrix4 rigid = t * rz * ry * rx;
        const std::string what = "trial " + std::to_string(trial);
        // The product is checked from both sides. With shifts of up to 10 units the rounding is
        // larger than in the tests above, which is why the tolerance is 1e-5.
        ExpectMatrixNear(rigid * rigid.InverseRigid(), IdentityRows, 1e-5f, what + ", M * M^-1");
        ExpectMatrixNear(rigid.InverseRigid() * rigid, IdentityRows, 1e-5f, what + ", M^-1 * M");
    }
}

TEST(Matrix4, TransposeAndTranslationPart) {
    Matrix4 translation;
    translation.SetTranslation(Vector3(1, 2, 3));
    ExpectVectorNear(translation.GetTranslation(), Vector3(1, 2, 3), 0.0f, "translation part");
    Matrix4 transposed = translation;
    transposed.Transpose();
    // The shift moves from the last column to the last row, indices 12 to 14. Transposing again
    // must restore each entry exactly.
    const Rows expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ExpectMatrixNear(transposed, expected, 0.0f, "transposed translation");
    transposed.Transpose();
    ExpectMatrixExact(transposed, translation, "transposed twice");
}

TEST(Matrix4, CopiesAndSelfAssignment) {
    Matrix4 m;
    m.SetRotationZ(12);
    const Matrix4 before = m;
    Matrix4& alias = m;
    // Source and target are the same object here, so the assignment must not spoil its source
    // before it has been read. The copy taken before serves as the reference.
    m = alias;
    ExpectMatrixExact(m, before, "self-assigned");
    Matrix4 copy(m);
    // Overwriting the copy would show in m if the two shared their storage.
    copy.SetIdentity();
    ExpectMatrixExact(m, before, "original after changing a copy");
}

} // namespace
} // namespace Corvane
