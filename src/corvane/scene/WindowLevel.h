#pragma once

#include <string>

namespace Corvane {

// A display window in the scan's own units, as radiologists set it: its middle (the level) and its
// width. A drag moves it as 3D Slicer's does: across the screen the width, up and down the level,
// by the same amount per pixel, a fixed share of the scan's whole range, so that a drag over the
// window's width reaches everything the scan holds.
class WindowLevel {
public:
    // The share of the scan's range that one pixel of drag moves the window by.
    static constexpr double PixelsAcrossRange = 1024.0;

    static WindowLevel FromEnds(double low, double high);
    WindowLevel(double level, double width);

    double Level() const { return m_level; }
    double Width() const { return m_width; }
    double Low() const { return m_level - 0.5 * m_width; }
    double High() const { return m_level + 0.5 * m_width; }

    // Right (dx > 0) widens the window, up (dy < 0, screen rows grow downwards) raises the level.
    // The level stays within rangeLow to rangeHigh; the width stays at least narrowest and at most
    // twice the range.
    WindowLevel Dragged(int dx, int dy, double rangeLow, double rangeHigh, double narrowest) const;
    // "W 2000 L 500 HU", rounded to whole units; no unit after an empty one.
    std::string Text(const std::string& unit) const;

private:
    double m_level;
    double m_width;
};

} // namespace Corvane
