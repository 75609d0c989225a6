#pragma once

namespace Corvane {

// A 2D RGB texture that takes a copy of part of the framebuffer, for drawing it again larger:
// linear filtering, clamped to its edges. It is bound to GL_TEXTURE_2D of the active unit by its
// construction and by every copy.
class OpenglFrameTexture {
public:
    // width x height: the size of every copy.
    OpenglFrameTexture(int width, int height);
    ~OpenglFrameTexture();
    OpenglFrameTexture(const OpenglFrameTexture&) = delete;
    OpenglFrameTexture& operator=(const OpenglFrameTexture&) = delete;

    // Copies the framebuffer's lower-left pixels into the whole texture.
    void CopyFromFramebuffer();
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    unsigned int GetId() const { return m_id; }

private:
    int m_width;
    int m_height;
    unsigned int m_id;
};

} // namespace Corvane
