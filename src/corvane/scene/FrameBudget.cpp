#include "corvane/scene/FrameBudget.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// The estimate is the median of this many frames: it follows a change of view within three
// frames, and one slow frame (a page fault, another program) does not shrink the picture.
const std::size_t RecentFrames = 5;
// Scales come in steps of this much, so that the size of the reduced frame, and with it the
// texture it is scaled up from, changes only when the cost moves by a step, not every frame.
const double ScaleSteps = 64.0;

} // namespace

void FrameBudget::FrameTook(double seconds, long pixels) {
    if (pixels <= 0 || !(seconds > 0.0) || !std::isfinite(seconds)) {
        return;
    }
    m_recent.push_back(seconds / static_cast<double>(pixels));
    if (m_recent.size() > RecentFrames) {
        m_recent.pop_front();
    }
}

// The cost of a frame grows with its pixels, so the scale of both sides goes with the square
// root of the time the budget leaves per pixel.
double FrameBudget::Scale(int width, int height) const {
    const double windowPixels = static_cast<double>(std::max(width, 1)) * std::max(height, 1);
    if (m_recent.empty()) {
        return 1.0 / StartDivisor;
    }
    std::deque<double> sorted = m_recent;
    std::sort(sorted.begin(), sorted.end());
    const double secondsPerPixel = sorted[sorted.size() / 2];
    const double affordablePixels = FrameSeconds / secondsPerPixel;
    const double scale = std::floor(std::sqrt(affordablePixels / windowPixels) * ScaleSteps) /
                         ScaleSteps;
    return std::clamp(scale, SmallestScale, 1.0);
}

void FrameBudget::Reset() {
    m_recent.clear();
}

} // namespace Corvane
