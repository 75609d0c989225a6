#pragma once

#include <cstddef>
#include <deque>

namespace Corvane {

// The size of frames drawn while the view moves, chosen from what the frames before cost, so that
// moving holds FrameSeconds a frame at any window size: larger than the fixed third of the
// width and height on a small or fast window, smaller on a large or slow one, never below
// SmallestScale of the width and height.
// Times are the caller's seconds; it keeps no clock of its own.
class FrameBudget {
public:
    static constexpr double FrameSeconds = 1.0 / 15.0;
    static constexpr double SmallestScale = 0.25;
    // Until a reduced frame has been measured: a third of the width and height.
    static constexpr int StartDivisor = 3;

    // A reduced frame of that many pixels took that long, drawing to drawing.
    void FrameTook(double seconds, long pixels);
    // The fraction of the window's width and height for the next reduced frame.
    double Scale(int width, int height) const;
    // Forgets what was measured (a new volume, say).
    void Reset();

private:
    // The latest frames' seconds per pixel, newest last.
    std::deque<double> m_recent;
};

} // namespace Corvane
