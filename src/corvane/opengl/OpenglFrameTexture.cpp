/*
 * Keeps a copy of framebuffer pixels in an RGB texture and draws it back as one textured quad. The
 * constructor allocates storage of a fixed size, CopyFromFramebuffer refills it in place, and
 * DrawOverWindow stretches it over the window. Each of the three reads the 2D binding before
 * changing it and binds that texture again at the end.
 */
#include "corvane/opengl/OpenglFrameTexture.h"

#include "corvane/opengl/OpenglTexturing.h"

#include <GL/glew.h>

namespace Corvane {

namespace {

// The active unit's 2D texture.
GLint BoundTexture2D() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

} // namespace

OpenglFrameTexture::OpenglFrameTexture(int width, int height)
    : m_width(width), m_height(height), m_id(0) {
    const GLint bound = BoundTexture2D();
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The null pointer only reserves storage: the texels are undefined until CopyFromFramebuffer
    // has run.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, m_width, m_height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

OpenglFrameTexture::~OpenglFrameTexture() {
    glDeleteTextures(1, &m_id);
}

void OpenglFrameTexture::CopyFromFramebuffer() {
    const GLint bound = BoundTexture2D();
    glBindTexture(GL_TEXTURE_2D, m_id);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_width, m_height);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// The fixed-function pipeline textures with every unit that has a target enabled, so for the quad
// only unit 0's 2D target is on.
void OpenglFrameTexture::DrawOverWindow(int width, int height) const {
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    const GLint boundTexture2D = BoundTexture2D();
    // Saves the texture enables of the units, which the next call changes; glPopAttrib brings them
    // back.
    glPushAttrib(GL_ENABLE_BIT);
    OpenglTexturing::DisableOnEveryUnit();
    // Selected again so that the enable and the bind reach unit 0, whichever unit the call above
    // left active.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_id);
    // Under GL_MODULATE, the default texture environment, white leaves the texels' colours
    // unchanged.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2i(0, 0);
    glTexCoord2i(1, 0);
    glVertex2i(width, 0);
    glTexCoord2i(1, 1);
    glVertex2i(width, height);
    glTexCoord2i(0, 1);
    glVertex2i(0, height);
    glEnd();
    glPopAttrib();
    // GL_ENABLE_BIT covers neither bindings nor the active unit. Unit 0 gets its texture back
    // first, while it is still the active one.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture2D));
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

} // namespace Corvane
