#pragma once

namespace Corvane {

// Whether frames are drawn for a moving view: while input moves it, and until the input has
// rested for RestSeconds, frames may be drawn at 1 / Divisor of the window's width and height
// (a quarter of the pixels), so that dragging stays fluid when a full frame is slow. Times are
// the caller's seconds; it keeps no clock of its own.
class InteractionPace {
public:
    static constexpr int Divisor = 2;
    static constexpr double RestSeconds = 0.3;

    void InputMoved(double now);
    bool Moving(double now) const;

private:
    bool m_moved = false;
    double m_lastMove = 0.0;
};

} // namespace Corvane
