/*
 * Creates the one GLUT window whose context the GL tests share, and returns that context to a
 * known state. SetUp makes the window, loads the GL entry points through GLEW and then calls
 * ResetState, which needs both. The static window id records that this has been done.
 */
#include "support/GlTestEnvironment.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>

namespace Corvane::Testing {

// 0 means no window yet; GLUT numbers windows from 1.
int GlTestEnvironment::m_windowId = 0;

namespace {

void ResetTextureUnit(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_1D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_3D);
}

void ResetMatrix(GLenum mode) {
    glMatrixMode(mode);
    glLoadIdentity();
}

} // namespace

void GlTestEnvironment::SetUp() {
    // A repeated set-up, as with --gtest_repeat, keeps the existing window and context.
    if (m_windowId != 0) {
        return;
    }
    // Checked first because glutInit ends the whole process when it cannot open a display.
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "GL tests need a display; run them under xvfb-run";
    }
    int argc = 1;
    // A writable array, since glutInit takes non-const argument strings.
    char programName[] = "corvane_gl_test";
    char* argv[] = {programName, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(WindowWidth, WindowHeight);
    m_windowId = glutCreateWindow("corvane gl test");
    // freeglut insists on a display callback for every window it processes events for.
    glutDisplayFunc([] {});
    // Hidden, so that tests which capture the screen never see it; the back buffer, which is all
    // these tests read, works the same.
    glutHideWindow();
    glutMainLoopEvent();
    // GLEW needs a current context, which glutCreateWindow has just provided.
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    ResetState();
}

void GlTestEnvironment::ResetState() {
    glUseProgram(0);
    // Unbound before the pointer calls below, which would otherwise tie the arrays to the buffer
    // still bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
    ResetTextureUnit(GL_TEXTURE1);
    // Unit 0 comes last so that it stays the active unit; the texture matrix reset below applies
    // to the active unit.
    ResetTextureUnit(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    ResetMatrix(GL_TEXTURE);
    ResetMatrix(GL_PROJECTION);
    // Last of the three, so modelview is left as the current matrix mode.
    ResetMatrix(GL_MODELVIEW);
    glViewport(0, 0, WindowWidth, WindowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glFinish();
}

int GlTestEnvironment::WindowId() {
    return m_windowId;
}

} // namespace Corvane::Testing
