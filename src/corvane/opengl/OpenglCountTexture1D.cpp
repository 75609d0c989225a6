/*
 * Owns a 1D texture of counts with a fixed width. The constructor and Update bind it before
 * Upload, which acts on the bound texture.
 */
#include "corvane/opengl/OpenglCountTexture1D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglCountTexture1D::OpenglCountTexture1D(const std::uint16_t* counts, int width)
    : m_width(width), m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_1D, m_id);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Upload(counts);
}

OpenglCountTexture1D::~OpenglCountTexture1D() {
    glDeleteTextures(1, &m_id);
}

void OpenglCountTexture1D::Update(const std::uint16_t* counts) {
    glBindTexture(GL_TEXTURE_1D, m_id);
    Upload(counts);
}

void OpenglCountTexture1D::Upload(const std::uint16_t* counts) {
    // The 16-bit internal format asks for full precision, so neighbouring counts stay distinct. A
    // single row needs no unpack alignment.
    glTexImage1D(GL_TEXTURE_1D, 0, GL_LUMINANCE16, m_width, 0, GL_LUMINANCE, GL_UNSIGNED_SHORT,
                 counts);
}

} // namespace Corvane
