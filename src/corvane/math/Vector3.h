#pragma once

namespace Corvane {

// A point, a direction or an RGB colour in single precision. Every operation works in float in the
// order written, so results match the reference values bit for bit wherever the compiler does not
// contract (the build turns contraction off).
class Vector3 {
public:
    float x;
    float y;
    float z;

    Vector3();
    Vector3(float xValue, float yValue, float zValue);
    Vector3(const Vector3& other);
    Vector3& operator=(const Vector3& other);
    ~Vector3() = default;

    float Dot(const Vector3& other) const;
    Vector3 Cross(const Vector3& other) const;
    float Length() const;
    // No zero-length check: a zero vector becomes NaNs, which callers must avoid.
    void Normalize();
    Vector3 operator-() const;
};

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator*(const Vector3& v, float s);
// Exact at both ends (t = 0 gives a, t = 1 gives b); t is not clamped.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);

} // namespace Corvane
