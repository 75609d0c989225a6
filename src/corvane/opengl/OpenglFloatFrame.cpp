/*
 * Creates a float texture and a framebuffer that draws into it, and records whether the driver
 * accepts the pair. Construction leaves the caller's 2D texture and framebuffer bindings as they
 * were.
 */
#include "corvane/opengl/OpenglFloatFrame.h"

#include <GL/glew.h>

namespace Corvane {

OpenglFloatFrame::OpenglFloatFrame(int width, int height)
    : m_width(width), m_height(height), m_texture(0), m_framebuffer(0), m_complete(false) {
    GLint boundTexture = 0;
    // Saved first, because the calls below replace both bindings.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLint boundFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Allocates storage without filling it, so the contents are undefined until drawn. The
    // framebuffer cannot be complete without this storage.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, m_width, m_height, 0, GL_RG, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    // Must be asked while the new framebuffer is still bound, as the check looks at the bound one.
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
}

OpenglFloatFrame::~OpenglFloatFrame() {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
}

} // namespace Corvane
