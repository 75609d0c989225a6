#pragma once

#include <string>

namespace Corvane {

// An OpenGL context with no display at all: Mesa's EGL surfaceless platform, drawing into a
// framebuffer object of a given size (colour and depth, as the viewer's window has). Constructing
// it makes the context current with the framebuffer bound for drawing and reading; failures
// throw std::runtime_error with one line.
class OpenglOffscreenContext {
public:
    OpenglOffscreenContext(int width, int height);
    ~OpenglOffscreenContext();
    OpenglOffscreenContext(const OpenglOffscreenContext&) = delete;
    OpenglOffscreenContext& operator=(const OpenglOffscreenContext&) = delete;

    // A framebuffer of another size; what it held is gone.
    void Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void CreateFramebuffer();
    void DeleteFramebuffer();

    void* m_display;
    void* m_context;
    unsigned int m_framebuffer;
    unsigned int m_colourBuffer;
    unsigned int m_depthBuffer;
    int m_width;
    int m_height;
};

} // namespace Corvane
