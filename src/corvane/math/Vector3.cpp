/*
 * Plain component arithmetic for the vector type. Operators return new vectors; only assignment
 * and Normalize change the object they are called on.
 */
#include "corvane/math/Vector3.h"

#include <cmath>

namespace Corvane {

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}

Vector3::Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

Vector3::Vector3(const Vector3& other) = default;

Vector3& Vector3::operator=(const Vector3& other) {
    if (this != &other) {
        x = other.x;
        y = other.y;
        z = other.z;
    }
    return *this;
}

float Vector3::Dot(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }

Vector3 Vector3::Cross(const Vector3& other) const {
    // Right-handed: X cross Y gives Z. Swapping the operands flips the sign, and parallel vectors
    // give zero.
    return Vector3(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

float Vector3::Length() const {
    const float squaredLength = x * x + y * y + z * z;
    return std::sqrt(squaredLength);
}

void Vector3::Normalize() {
    // Taken once before x changes, as all three components need the original length.
    const float length = Length();
    x = x / length;
    y = y / length;
    z = z / length;
}

Vector3 Vector3::operator-() const { return Vector3(-x, -y, -z); }

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 operator-(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 operator*(const Vector3& v, float s) { return Vector3(v.x * s, v.y * s, v.z * s); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    // Weighting both ends lets a's share vanish at t = 1, whereas a + (b - a) * t could miss b by
    // rounding.
    const Vector3 towardsB = b * t;
    const float weightOfA = 1.0f - t;
    const Vector3 fromA = a * weightOfA;
    return fromA + towardsB;
}

} // namespace Corvane
