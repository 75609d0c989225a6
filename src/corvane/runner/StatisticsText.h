#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/Scene.h"

#include <array>
#include <string>

namespace Corvane {

// Blue, for all six overlay lines.
extern const Vector3 StatisticsTextColor;

// The overlay's six lines: frame time, animation time, step size, number of steps, density window
// and its width, in the stream's default formatting (six significant digits, no trailing zeros).
// The window is the default volume file's densities, or a scan's values in its unit.
class StatisticsText {
public:
    using Lines = std::array<std::string, 6>;

    // Lines start this far left of the window's right edge, as it is after the latest resize.
    static constexpr int RightMargin = 230;
    // Baselines from the bottom edge, first line highest.
    static const int LineY[6];

    static Lines Compose(float elapsedTime, const Scene& scene);
};

} // namespace Corvane
