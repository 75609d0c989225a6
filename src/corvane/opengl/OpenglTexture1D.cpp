/*
 * Holds a row of RGBA entries in a 1D texture and replaces them on request.
 */
#include "corvane/opengl/OpenglTexture1D.h"

#include <GL/glew.h>

namespace Corvane {

OpenglTexture1D::OpenglTexture1D(boost::shared_array<float> data, int width)
    : m_width(width), m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_1D, m_id);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, m_width, 0, GL_RGBA, GL_FLOAT, data.get());
}

OpenglTexture1D::~OpenglTexture1D() {
    glDeleteTextures(1, &m_id);
}

void OpenglTexture1D::Update(boost::shared_array<float> data) {
    // The width stays that of construction, so data must again hold 4 x m_width floats: 1024 for
    // 256 entries.
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, m_width, 0, GL_RGBA, GL_FLOAT, data.get());
}

} // namespace Corvane
