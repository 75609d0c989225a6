#pragma once

namespace Corvane {

// A 2D RGB texture that takes a copy of part of the framebuffer, for drawing it again over the
// window, larger or as it was: linear filtering, clamped to its edges. What is bound to the
// active unit is left as it was.
class OpenglFrameTexture {
public:
    // width x height: the size of every copy.
    OpenglFrameTexture(int width, int height);
    ~OpenglFrameTexture();
    OpenglFrameTexture(const OpenglFrameTexture&) = delete;
    OpenglFrameTexture& operator=(const OpenglFrameTexture&) = delete;

    // Copies the framebuffer's lower-left pixels into the whole texture.
    void CopyFromFramebuffer();
    // Draws the copy stretched over a window of width x height pixels, in an overlay's projection
    // of the window's pixels; texturing, the active unit and its 2D texture are left as they were.
    void DrawOverWindow(int width, int height) const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    unsigned int GetId() const { return m_id; }

private:
    int m_width;
    int m_height;
    unsigned int m_id;
};

} // namespace Corvane
