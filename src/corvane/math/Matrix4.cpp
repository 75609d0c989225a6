/*
 * Builds and combines the matrices for placing, viewing and projecting points. Each setter starts
 * from the identity and overwrites only the elements it needs, so nothing of the former matrix
 * survives and setters do not accumulate; transforms are combined with operator*. In A * B, B acts
 * on the point first. TransformPoint suits matrices whose last row is 0, 0, 0, 1, and ProjectPoint
 * those that need the division by w.
 */
#include "corvane/math/Matrix4.h"

#include <cmath>
#include <utility>

namespace Corvane {

namespace {

const float Pi = 3.1415927f;

float DegreesToRadians(float degrees) {
    return degrees * Pi / 180.0f;
}

} // namespace

Matrix4::Matrix4() {
    SetIdentity();
}

void Matrix4::SetIdentity() {
    for (int index = 0; index < 16; ++index) {
        // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
        m_elements[index] = (index % 5 == 0) ? 1.0f : 0.0f;
    }
}

void Matrix4::SetPerspective(float fovY, float aspect, float zNear, float zFar) {
    const float halfAngle = DegreesToRadians(fovY) * 0.5f;
    // The cotangent of half the vertical angle: 90 degrees gives a focal of 1, and smaller angles
    // magnify more.
    const float focal = 1.0f / std::tan(halfAngle);
    SetIdentity();
    m_elements[0] = focal / aspect;
    m_elements[5] = focal;
    // These two elements take z = -zNear to -1 and z = -zFar to 1 after the division by w. With
    // planes at 1 and 3 they are -2 and -3: z = -3 gives 6 - 3 = 3, and 3 / 3 = 1. The planes must
    // differ, or both divide by zero.
    m_elements[10] = (zFar + zNear) / (zNear - zFar);
    m_elements[11] = (2.0f * zFar * zNear) / (zNear - zFar);
    // Makes w equal to -z, the distance in front of the eye, which is why ProjectPoint needs
    // points on that side.
    m_elements[14] = -1.0f;
    m_elements[15] = 0.0f;
}

// The target must differ from the eye and up must not be parallel to the view direction; otherwise
// a zero vector is normalized and the matrix fills with NaNs.
void Matrix4::SetLookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Vector3 forward = target - eye;
    forward.Normalize();
    Vector3 side = forward.Cross(up);
    side.Normalize();
    Vector3 trueUp = side.Cross(forward);
    trueUp.Normalize();

    // The rows are the camera's axes, with forward negated so that the view runs along -Z. The
    // last column moves the eye to the origin.
    const float rows[12] = {side.x,     side.y,     side.z,     -side.Dot(eye),
                            trueUp.x,   trueUp.y,   trueUp.z,   -trueUp.Dot(eye),
                            -forward.x, -forward.y, -forward.z, forward.Dot(eye)};
    SetIdentity();
    for (int index = 0; index < 12; ++index) {
        m_elements[index] = rows[index];
    }
}

void Matrix4::SetTranslation(const Vector3& t) {
    SetIdentity();
    m_elements[3] = t.x;
    m_elements[7] = t.y;
    m_elements[11] = t.z;
}

void Matrix4::SetScale(const Vector3& factors) {
    SetIdentity();
    m_elements[0] = factors.x;
    m_elements[5] = factors.y;
    m_elements[10] = factors.z;
}

void Matrix4::SetRotationX(float angle) {
    const float theta = DegreesToRadians(angle);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    SetIdentity();
    m_elements[5] = c;
    m_elements[6] = -s;
    m_elements[9] = s;
    m_elements[10] = c;
}

void Matrix4::SetRotationY(float angle) {
    const float theta = DegreesToRadians(angle);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    SetIdentity();
    m_elements[0] = c;
    // The minus sits above the diagonal as in the X and Z rotations, but for Y that reverses the
    // turn: at 90 degrees +Z goes to -X.
    m_elements[2] = -s;
    m_elements[8] = s;
    m_elements[10] = c;
}

void Matrix4::SetRotationZ(float angle) {
    const float theta = DegreesToRadians(angle);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    SetIdentity();
    m_elements[0] = c;
    m_elements[1] = -s;
    m_elements[4] = s;
    m_elements[5] = c;
}

Vector3 Matrix4::TransformPoint(const Vector3& v) const {
    const float* m = m_elements;
    return Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
                   m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
                   m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]);
}

Vector3 Matrix4::ProjectPoint(const Vector3& v) const {
    const float* m = m_elements;
    const float w = m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15];
    const Vector3 point = TransformPoint(v);
    return Vector3(point.x / w, point.y / w, point.z / w);
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    Matrix4 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float* left = m_elements + 4 * row;
            // Starts at the column's top element; steps of 4 walk down it.
            const float* right = other.m_elements + column;
            product.m_elements[4 * row + column] =
                left[0] * right[0] + left[1] * right[4] + left[2] * right[8] + left[3] * right[12];
        }
    }
    return product;
}

// The inverse of a rotation is its transpose, so the columns become rows, and the translation is
// negated and turned by them. A pure shift by (1, 2, 3) gives (-1, -2, -3). Scale is not undone: a
// factor of 2 stays 2.
Matrix4 Matrix4::InverseRigid() const {
    const float* m = m_elements;
    const Vector3 translation(m[3], m[7], m[11]);
    const Vector3 columns[3] = {Vector3(m[0], m[4], m[8]), Vector3(m[1], m[5], m[9]),
                                Vector3(m[2], m[6], m[10])};
    Matrix4 inverse;
    for (int row = 0; row < 3; ++row) {
        inverse.m_elements[4 * row + 0] = columns[row].x;
        inverse.m_elements[4 * row + 1] = columns[row].y;
        inverse.m_elements[4 * row + 2] = columns[row].z;
        inverse.m_elements[4 * row + 3] = -columns[row].Dot(translation);
    }
    return inverse;
}

void Matrix4::Transpose() {
    for (int row = 0; row < 4; ++row) {
        // Starting right of the diagonal swaps each pair once; starting at 0 would swap every pair
        // back.
        for (int column = row + 1; column < 4; ++column) {
            std::swap(m_elements[4 * row + column], m_elements[4 * column + row]);
        }
    }
}

Vector3 Matrix4::GetTranslation() const {
    return Vector3(m_elements[3], m_elements[7], m_elements[11]);
}

} // namespace Corvane
