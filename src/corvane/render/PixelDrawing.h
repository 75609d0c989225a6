#pragma once

namespace Corvane {

// While it lives, fixed-function lines and quads draw over the window in its pixels (origin at the
// lower left): no program, no texturing, no culling or depth test. The state it changes comes back
// in reverse order when it ends, as it was.
class PixelDrawing {
public:
    PixelDrawing(int width, int height);
    ~PixelDrawing();
    PixelDrawing(const PixelDrawing&) = delete;
    PixelDrawing& operator=(const PixelDrawing&) = delete;

private:
    int m_program;
    int m_activeUnit;
    int m_matrixMode;
};

} // namespace Corvane
