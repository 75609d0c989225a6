#pragma once

#include "corvane/math/Vector3.h"

#include <array>
#include <string>

namespace Corvane {

// The part of the volume that shows: along each of the viewer's three axes a run of fractions of
// the volume's extent, 0 to 1. The axes run from the patient's right to the left, from the front to
// the back and from the head to the feet. The volume's x runs the other way (toward the patient's
// right), so the first axis is its x reversed; the other two are its y and z.
//
// Face f lies on axis f / 2, at the run's lower end when f is even and at its upper end when odd.
class CropBox {
public:
    static constexpr int AxisCount = 3;
    static constexpr int FaceCount = 6;
    // A drag leaves the box at least this thick along every axis.
    static constexpr float ThinnestRun = 0.01f;

    using Fractions = std::array<float, AxisCount>;

    // The whole volume.
    CropBox();
    // Throws std::invalid_argument with a one-line text unless every lower end lies below its
    // upper end, within 0 to 1.
    CropBox(const Fractions& lower, const Fractions& upper);
    // "X0:X1,Y0:Y1,Z0:Z1", as --crop takes it; throws std::invalid_argument with a one-line text.
    static CropBox Parse(const std::string& text);

    static int AxisOf(int face) { return face / 2; }
    static bool IsUpper(int face) { return face % 2 == 1; }

    const Fractions& Lower() const { return m_lower; }
    const Fractions& Upper() const { return m_upper; }
    float FaceFraction(int face) const;
    bool IsWhole() const;

    // Moves a face toward fraction, within 0 to 1; faces never cross: it stops ThinnestRun short
    // of the opposite face, or stays where it is when it already lies nearer.
    void MoveFace(int face, float fraction);

    // The box in model space, for a volume that lies in volumeMin to volumeMax.
    Vector3 ModelMin(const Vector3& volumeMin, const Vector3& volumeMax) const;
    Vector3 ModelMax(const Vector3& volumeMin, const Vector3& volumeMax) const;
    // The point of model space at the given fractions along the three axes.
    static Vector3 ModelPoint(const Fractions& fractions, const Vector3& volumeMin,
                              const Vector3& volumeMax);

    // "crop 0-0.50 × 0-1 × 0-1", the whole box's text being "crop 0-1 × 0-1 × 0-1". Ends that
    // are not 0 or 1 have two decimals. The × is Latin-1's, as the bitmap font has it.
    std::string Text() const;
    // Why the ends make no box ("empty from front to back: ..."), or nothing.
    static std::string Fault(const Fractions& lower, const Fractions& upper);

private:
    Fractions m_lower;
    Fractions m_upper;
};

} // namespace Corvane
