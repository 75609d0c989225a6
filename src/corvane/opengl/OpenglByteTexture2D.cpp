/*
 * Owns a single-channel 2D texture whose size is fixed at construction and whose image can be
 * replaced. The constructor and Update both bind the texture and then share Upload, which writes
 * to whatever texture is bound.
 */
#include "corvane/opengl/OpenglByteTexture2D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglByteTexture2D::OpenglByteTexture2D(const unsigned char* bytes, int width, int height)
    : m_width(width), m_height(height), m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Upload(bytes);
}

OpenglByteTexture2D::~OpenglByteTexture2D() {
    glDeleteTextures(1, &m_id);
}

void OpenglByteTexture2D::Update(const unsigned char* bytes) {
    glBindTexture(GL_TEXTURE_2D, m_id);
    Upload(bytes);
}

void OpenglByteTexture2D::Upload(const unsigned char* bytes) {
    // Rows of one byte per texel are packed.
    GLint previousAlignment = 4;
    // With the usual alignment of 4, a row 5 bytes wide would be read as 8, skewing the image. The
    // caller's setting is put back afterwards, since it is context-wide state.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, m_width, m_height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, bytes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

} // namespace Corvane
