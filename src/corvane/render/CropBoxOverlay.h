#pragma once

#include <array>

namespace Corvane {

// The crop box drawn over the picture: its twelve edges, and at the middle of each face a square
// handle in its axis' colour (red from right to left, green from front to back, blue from head to
// feet), white while dragged. Points are in pointer coordinates: pixels from the window's
// top-left corner, y down. Draws with the fixed-function pipeline; the program, the enables, the
// active texture unit, the matrices and the matrix mode are left as they were found.
class CropBoxOverlay {
public:
    using Point = std::array<float, 2>;
    // Corner c lies at the upper end of axis a where bit a of c is set.
    using Corners = std::array<Point, 8>;
    // Handle f sits on axis f / 2.
    using Handles = std::array<Point, 6>;

    // Half a handle's side, in pixels.
    static constexpr float HandleHalfSide = 4.0f;

    // highlighted: the handle being dragged, or -1.
    static void Draw(const Corners& corners, const Handles& handles, int highlighted, int width,
                     int height);
};

} // namespace Corvane
