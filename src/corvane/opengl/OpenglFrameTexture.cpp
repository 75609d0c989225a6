#include "corvane/opengl/OpenglFrameTexture.h"

#include <GL/glew.h>

namespace Corvane {

OpenglFrameTexture::OpenglFrameTexture(int width, int height)
    : m_width(width), m_height(height), m_id(0) {
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, m_width, m_height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
}

OpenglFrameTexture::~OpenglFrameTexture() {
    glDeleteTextures(1, &m_id);
}

void OpenglFrameTexture::CopyFromFramebuffer() {
    glBindTexture(GL_TEXTURE_2D, m_id);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_width, m_height);
}

} // namespace Corvane
