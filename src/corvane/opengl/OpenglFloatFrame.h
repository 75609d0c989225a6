#pragma once

namespace Corvane {

// A framebuffer object drawing into one 2D texture of two 32-bit float channels (red and green),
// unclamped, read back by shaders with nearest filtering.
class OpenglFloatFrame {
public:
    OpenglFloatFrame(int width, int height);
    ~OpenglFloatFrame();
    OpenglFloatFrame(const OpenglFloatFrame&) = delete;
    OpenglFloatFrame& operator=(const OpenglFloatFrame&) = delete;

    // Whether the driver can draw into it; if not, it must not be drawn into or read.
    bool Complete() const { return m_complete; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    unsigned int GetFramebufferId() const { return m_framebuffer; }
    unsigned int GetTextureId() const { return m_texture; }

private:
    int m_width;
    int m_height;
    unsigned int m_texture;
    unsigned int m_framebuffer;
    bool m_complete;
};

} // namespace Corvane
