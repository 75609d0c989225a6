/*
 * Creates a 3D RGBA texture with 8 or 16 bits per channel, either filled at once or left for later
 * filling by slices. The three constructors differ only in the texels and the word flag they hand
 * to Create, which does the GL work. Fill then overwrites a range of slices in storage that
 * already exists; width and height are kept for it, since a slab spans whole slices.
 */
#include "corvane/opengl/OpenglRgbaTexture3D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglRgbaTexture3D::OpenglRgbaTexture3D(const std::vector<unsigned char>& texels, int width,
                                         int height, int depth, Filtering filtering,
                                         const std::optional<Colour>& border)
    : m_id(0), m_width(width), m_height(height) {
    Create(texels.data(), false, width, height, depth, filtering, border);
}

OpenglRgbaTexture3D::OpenglRgbaTexture3D(const std::vector<unsigned short>& texels, int width,
                                         int height, int depth, Filtering filtering,
                                         const std::optional<Colour>& border)
    : m_id(0), m_width(width), m_height(height) {
    Create(texels.data(), true, width, height, depth, filtering, border);
}

OpenglRgbaTexture3D::OpenglRgbaTexture3D(int width, int height, int depth, Filtering filtering,
                                         const std::optional<Colour>& border, Channels channels)
    : m_id(0), m_width(width), m_height(height) {
    // A null pointer makes GL allocate storage without reading any texels.
    Create(nullptr, channels == Channels::Words, width, height, depth, filtering, border);
}

// For a 16 x 16 texture, Fill(8, 4, texels) sets slices 8 to 11 from 4 x 16 x 16 x 4 = 4096 bytes.
// firstZ + count may not exceed the depth, or GL rejects the call and changes nothing.
void OpenglRgbaTexture3D::Fill(int firstZ, int count, const unsigned char* texels) {
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, firstZ, m_width, m_height, count, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels);
}

void OpenglRgbaTexture3D::Fill(int firstZ, int count, const unsigned short* texels) {
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, firstZ, m_width, m_height, count, GL_RGBA,
                    GL_UNSIGNED_SHORT, texels);
}

void OpenglRgbaTexture3D::Create(const void* texels, bool words, int width, int height, int depth,
                                 Filtering filtering, const std::optional<Colour>& border) {
    const GLint filter = filtering == Filtering::Linear ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = border ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_3D, m_id);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, wrap);
    if (border) {
        glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border->data());
    }
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
    // GL's default minifying filter needs mipmaps. Only level 0 is specified here, so a filter
    // without them is what makes the texture complete.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
    // Texels take 4 or 8 bytes, so rows are already multiples of GL's default unpack alignment of
    // 4 and need no change to it.
    glTexImage3D(GL_TEXTURE_3D, 0, words ? GL_RGBA16 : GL_RGBA8, width, height, depth, 0, GL_RGBA,
                 words ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, texels);
}

OpenglRgbaTexture3D::~OpenglRgbaTexture3D() {
    glDeleteTextures(1, &m_id);
}

} // namespace Corvane
