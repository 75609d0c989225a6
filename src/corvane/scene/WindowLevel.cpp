/*
 * Builds a window from its ends, moves it by pointer drags and writes it as text; a drag returns a
 * new window and leaves this one as it was.
 */
#include "corvane/scene/WindowLevel.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

std::string Whole(double value) {
    // "-0" would read oddly.
    const long rounded = std::lround(value);
    return std::to_string(rounded == 0 ? 0L : rounded);
}

} // namespace

WindowLevel WindowLevel::FromEnds(double low, double high) {
    return WindowLevel(0.5 * (low + high), high - low);
}

WindowLevel::WindowLevel(double level, double width) : m_level(level), m_width(width) {}

WindowLevel WindowLevel::Dragged(int dx, int dy, double rangeLow, double rangeHigh,
                                 double narrowest) const {
    const double range = rangeHigh - rangeLow;
    // A range of 4096 gives 4 units per pixel, so 10 pixels to the right widen the window by 40.
    const double perPixel = range / PixelsAcrossRange;
    const double level = std::clamp(m_level - dy * perPixel, rangeLow, rangeHigh);
    // The inner max keeps the upper limit from falling below narrowest, which std::clamp does not
    // allow.
    const double width =
        std::clamp(m_width + dx * perPixel, narrowest, std::max(narrowest, 2.0 * range));
    return WindowLevel(level, width);
}

std::string WindowLevel::Text(const std::string& unit) const {
    std::string text = "W " + Whole(m_width) + " L " + Whole(m_level);
    return unit.empty() ? text : text + " " + unit;
}

} // namespace Corvane
