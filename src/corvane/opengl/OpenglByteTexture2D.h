#pragma once

namespace Corvane {

// A 2D texture of bytes, read as byte / 255 texel by texel: nearest filtering, clamped to the
// edge. Small enough to be re-specified every frame.
class OpenglByteTexture2D {
public:
    // bytes holds width x height values, rows of width; it is read during the call only. The
    // texture stays bound to GL_TEXTURE_2D of the unit active at construction.
    OpenglByteTexture2D(const unsigned char* bytes, int width, int height);
    ~OpenglByteTexture2D();
    OpenglByteTexture2D(const OpenglByteTexture2D&) = delete;
    OpenglByteTexture2D& operator=(const OpenglByteTexture2D&) = delete;

    // Binds this texture to GL_TEXTURE_2D of the active unit and replaces its whole image.
    void Update(const unsigned char* bytes);
    unsigned int GetId() const { return m_id; }

private:
    void Upload(const unsigned char* bytes);

    int m_width;
    int m_height;
    unsigned int m_id;
};

} // namespace Corvane
