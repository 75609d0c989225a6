/*
 * Switches OpenGL to plain drawing in window pixels on construction and back on destruction. The
 * program, active unit and matrix mode are saved by query, other changed state on the attribute
 * and matrix stacks.
 */
#include "corvane/render/PixelDrawing.h"

#include "corvane/opengl/OpenglTexturing.h"

#include <GL/glew.h>

namespace Corvane {

PixelDrawing::PixelDrawing(int width, int height)
    : m_program(0), m_activeUnit(GL_TEXTURE0), m_matrixMode(GL_MODELVIEW) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeUnit);
    glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
    glUseProgram(0);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
    OpenglTexturing::DisableOnEveryUnit();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

PixelDrawing::~PixelDrawing() {
    // Pops the modelview matrix, so the matrix mode must be GL_MODELVIEW again by the time the
    // object ends.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(m_matrixMode));
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(m_activeUnit));
    glUseProgram(static_cast<GLuint>(m_program));
}

} // namespace Corvane
