/*
 * Keeps a crop box as lower and upper fractions per axis, reads it from text and turns it into
 * corners in model space. Parse and the constructor both rely on Fault to refuse bad ends, and
 * MoveFace clamps so that faces cannot cross. The first axis is reversed only on the way to model
 * space, in ModelPoint.
 */
#include "corvane/scene/CropBox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

const char* const AxisNames[CropBox::AxisCount] = {"right to left", "front to back",
                                                   "head to feet"};
const char* const Times = " \xd7 ";

// A whole field as a number: no sign, spaces or trailing characters.
bool ReadNumber(const std::string& text, std::size_t begin, std::size_t end, double& value) {
    // from_chars takes a leading minus, so signs are refused by hand; the first test also catches
    // an empty field before its character is read.
    if (begin >= end || text[begin] == '+' || text[begin] == '-') {
        return false;
    }
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // A partial read such as 0.5x stops short of last, and a number too large for a double sets
    // ec.
    return result.ec == std::errc() && result.ptr == last;
}

std::string EndText(float fraction) {
    // Only exact ends lose their decimals: 0.996 prints as 1.00, not 1, so it can be told from the
    // volume's edge.
    if (fraction == 0.0f || fraction == 1.0f) {
        return fraction == 0.0f ? "0" : "1";
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(fraction));
    return text;
}

} // namespace

CropBox::CropBox() : m_lower{0.0f, 0.0f, 0.0f}, m_upper{1.0f, 1.0f, 1.0f} {}

CropBox::CropBox(const Fractions& lower, const Fractions& upper) : m_lower(lower), m_upper(upper) {
    const std::string fault = Fault(lower, upper);
    if (!fault.empty()) {
        throw std::invalid_argument("the crop box is " + fault);
    }
}

CropBox CropBox::Parse(const std::string& text) {
    Fractions ends[2];
    std::size_t begin = 0;
    for (int index = 0; index < 2 * AxisCount; ++index) {
        const bool last = index == 2 * AxisCount - 1;
        // Even fields end at a colon, odd ones at a comma, and the last takes the rest of the
        // text, so a seventh number fails in ReadNumber. Field 3 is the upper end of axis 1.
        const std::size_t end = last ? text.size() : text.find(index % 2 == 0 ? ':' : ',', begin);
        double value = 0.0;
        if (end == std::string::npos || !ReadNumber(text, begin, end, value)) {
            throw std::invalid_argument("--crop wants X0:X1,Y0:Y1,Z0:Z1, six numbers from 0 to 1, "
                                        "not '" +
                                        text + "'");
        }
        // Beyond float's reach, a number would round to 0 or 1 and pass.
        if (!(value >= 0.0 && value <= 1.0)) {
            throw std::invalid_argument("--crop " + text + ": " + text.substr(begin, end - begin) +
                                        " lies outside 0 to 1");
        }
        ends[index % 2][index / 2] = static_cast<float>(value);
        begin = end + 1;
    }
    // Checked after narrowing to float: 0.5 and 0.50000000001 differ as doubles but become equal
    // floats, an empty run.
    const std::string fault = Fault(ends[0], ends[1]);
    if (!fault.empty()) {
        throw std::invalid_argument("--crop " + text + ": the box is " + fault);
    }
    return CropBox(ends[0], ends[1]);
}

std::string CropBox::Fault(const Fractions& lower, const Fractions& upper) {
    for (int axis = 0; axis < AxisCount; ++axis) {
        // Written to refuse NaNs too.
        if (!(lower[axis] >= 0.0f && upper[axis] <= 1.0f)) {
            return std::string("outside 0 to 1 from ") + AxisNames[axis];
        }
        if (!(lower[axis] < upper[axis])) {
            return std::string("empty from ") + AxisNames[axis] +
                   ": each start must lie below its end";
        }
    }
    return "";
}

float CropBox::FaceFraction(int face) const {
    return IsUpper(face) ? m_upper[AxisOf(face)] : m_lower[AxisOf(face)];
}

bool CropBox::IsWhole() const {
    return m_lower == Fractions{0.0f, 0.0f, 0.0f} && m_upper == Fractions{1.0f, 1.0f, 1.0f};
}

void CropBox::MoveFace(int face, float fraction) {
    const int axis = AxisOf(face);
    if (IsUpper(face)) {
        // The min keeps the limit from passing the face itself: for a run from 0.2 to 0.205 it is
        // 0.205, not 0.21, so the face does not jump outwards. With the lower end near 1 it also
        // keeps the clamp's lower bound from exceeding 1.
        const float lowest = std::min(m_upper[axis], m_lower[axis] + ThinnestRun);
        m_upper[axis] = std::clamp(fraction, lowest, 1.0f);
    } else {
        const float highest = std::max(m_lower[axis], m_upper[axis] - ThinnestRun);
        m_lower[axis] = std::clamp(fraction, 0.0f, highest);
    }
}

Vector3 CropBox::ModelPoint(const Fractions& fractions, const Vector3& volumeMin,
                            const Vector3& volumeMax) {
    const Vector3 extent = volumeMax - volumeMin;
    // The first axis runs against the volume's x.
    return Vector3(volumeMin.x + (1.0f - fractions[0]) * extent.x,
                   volumeMin.y + fractions[1] * extent.y, volumeMin.z + fractions[2] * extent.z);
}

Vector3 CropBox::ModelMin(const Vector3& volumeMin, const Vector3& volumeMax) const {
    const Vector3 lower = ModelPoint(m_lower, volumeMin, volumeMax);
    const Vector3 upper = ModelPoint(m_upper, volumeMin, volumeMax);
    // x comes from the upper fractions because the first axis is reversed: a run of 0 to 0.5 in a
    // volume from -0.5 to 0.5 covers x from 0 to 0.5.
    return Vector3(upper.x, lower.y, lower.z);
}

Vector3 CropBox::ModelMax(const Vector3& volumeMin, const Vector3& volumeMax) const {
    const Vector3 lower = ModelPoint(m_lower, volumeMin, volumeMax);
    const Vector3 upper = ModelPoint(m_upper, volumeMin, volumeMax);
    return Vector3(lower.x, upper.y, upper.z);
}

std::string CropBox::Text() const {
    std::string text = "crop ";
    for (int axis = 0; axis < AxisCount; ++axis) {
        text += (axis > 0 ? Times : "") + EndText(m_lower[axis]) + "-" + EndText(m_upper[axis]);
    }
    return text;
}

} // namespace Corvane
