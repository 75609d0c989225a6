#pragma once

#include <string>

namespace Corvane {

// An OpenGL context with no display at all: Mesa's EGL surfaceless platform, drawing into a pbuffer
// of a given size (colour and depth, as the viewer's window has; read back from GL_BACK like it).
// Constructing it makes the context current; failures throw std::runtime_error with one line.
class OpenglOffscreenContext {
public:
    OpenglOffscreenContext(int width, int height);
    ~OpenglOffscreenContext();
    OpenglOffscreenContext(const OpenglOffscreenContext&) = delete;
    OpenglOffscreenContext& operator=(const OpenglOffscreenContext&) = delete;

    // Makes the context current on the calling thread, as it is on the constructing one; a
    // context is current on one thread at a time, so another thread first needs DropCurrent.
    void MakeCurrent();
    void DropCurrent();
    // A picture of another size; what it held is gone.
    void Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void CreateSurface();
    void Release();

    void* m_display;
    void* m_config;
    void* m_context;
    void* m_surface;
    int m_width;
    int m_height;
};

} // namespace Corvane
