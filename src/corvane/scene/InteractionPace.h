#pragma once

namespace Corvane {

// Whether frames are drawn for a moving view: the first frame after an input that moves it, and
// every frame until the input has rested for RestSeconds, may be drawn reduced (FrameBudget
// chooses how far), so that dragging stays fluid when a full frame is slow. Times are the
// caller's seconds; it keeps no clock of its own.
class InteractionPace {
public:
    static constexpr double RestSeconds = 0.3;

    void InputMoved(double now);
    // Called as a frame is drawn.
    void FrameDrawn();
    bool Moving(double now) const;

private:
    bool m_moved = false;
    bool m_frameAwaited = false;
    double m_lastMove = 0.0;
};

} // namespace Corvane
