#pragma once

#include "corvane/math/Vector3.h"

namespace Corvane {

// A 4 x 4 single-precision matrix stored row by row (element (r, c) at index 4r + c) under the
// column-vector convention: M * p transforms p, so translations sit at indices 3, 7 and 11.
// OpenGL receives the storage with the transpose flag set. Angles are in degrees.
class Matrix4 {
public:
    Matrix4();
    Matrix4(const Matrix4& other) = default;
    Matrix4& operator=(const Matrix4& other) = default;
    ~Matrix4() = default;

    void SetIdentity();
    void SetPerspective(float fovY, float aspect, float zNear, float zFar);
    void SetLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    void SetTranslation(const Vector3& t);
    void SetScale(const Vector3& factors);
    void SetRotationX(float angle);
    // A positive angle turns +Z towards -X: the right-hand rotation about +Y by -angle. The mouse
    // orbit's direction depends on this sign.
    void SetRotationY(float angle);
    void SetRotationZ(float angle);

    const float* Data() const { return m_elements; }
    // M * (v, 1) without row 3 and without a perspective division.
    Vector3 TransformPoint(const Vector3& v) const;
    // M * (v, 1) divided by its w: where a projection matrix takes a point, in normalised device
    // coordinates. The point must lie in front of the eye (w > 0).
    Vector3 ProjectPoint(const Vector3& v) const;
    Matrix4 operator*(const Matrix4& other) const;
    // Exact only for rotation-plus-translation matrices; never divides.
    Matrix4 InverseRigid() const;
    void Transpose();
    Vector3 GetTranslation() const;

private:
    float m_elements[16];
};

} // namespace Corvane
