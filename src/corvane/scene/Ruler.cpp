/*
 * Measures the one line it holds: Start sets it, Extend moves its far end, and without a line the
 * length is 0.
 */
#include "corvane/scene/Ruler.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Corvane {

Ruler::Ruler(const Volume::Spacing& spacing) : m_spacing(spacing) {}

void Ruler::Start(SliceOrientation orientation, const ScanPoint& point) {
    // Both ends begin at the same point, so a new line measures 0 until it is extended.
    m_line = Line{orientation, point, point};
}

void Ruler::Extend(const ScanPoint& point) {
    if (m_line) {
        m_line->to = point;
    }
}

void Ruler::Clear() {
    m_line.reset();
}

double Ruler::LengthMillimetres() const {
    if (!m_line) {
        return 0.0;
    }
    double squares = 0.0;
    for (std::size_t axis = 0; axis < m_spacing.size(); ++axis) {
        // Scaled before squaring, as spacings may differ by axis: 3 voxels of 1 mm and 2 of 2 mm
        // make 5 mm.
        const double millimetres = (m_line->to[axis] - m_line->from[axis]) * m_spacing[axis];
        squares += millimetres * millimetres;
    }
    return std::sqrt(squares);
}

std::string Ruler::LengthText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", LengthMillimetres());
    return text;
}

} // namespace Corvane
