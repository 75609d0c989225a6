/*
 * Combines opaque slice planes with a ray-marched volume in two passes. Draw renders the polygons
 * with this class's own program, then tells the march's program about the planes, runs the
 * caller's callback with blending on, and turns the planes off again. The march's program is read
 * from GL rather than passed in, so it must be current when Draw is called. Init must have run
 * before that.
 */
#include "corvane/render/SlicePlanesPainter.h"

#include "corvane/render/ShaderFiles.h"

#include <GL/glew.h>

namespace Corvane {

void SlicePlanesPainter::Init() {
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    m_program.reset(new OpenglGpuProgram(ShaderFiles::SlicePlaneVertex, ShaderFiles::SlicePixel));
    m_program->SetUniform("volumeData", 0);
    glUseProgram(static_cast<GLuint>(previous));
}

void SlicePlanesPainter::Draw(const Planes& planes, int width, int height,
                              const std::function<void()>& drawVolume) {
    GLint marchProgram = 0;
    // Read before DrawPolygons, which leaves its own program current.
    glGetIntegerv(GL_CURRENT_PROGRAM, &marchProgram);
    DrawPolygons(planes, width, height);
    glUseProgram(static_cast<GLuint>(marchProgram));
    // glUniform writes to the current program, so the march's program has to be bound again first.
    SetMarchUniforms(true, planes.texturePoint);
    // The march writes premultiplied colour and its opacity where a ray ended at a plane, and
    // opaque colour elsewhere.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // The march's colour is already multiplied by its opacity, so it is added unscaled: colour 0.3
    // with opacity 0.4 over a plane of grey 0.5 gives 0.3 + 0.6 * 0.5 = 0.6. Opacity 1 replaces
    // what lies beneath.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawVolume();
    glPopAttrib();
    // Bound again in case the callback changed it, so that the reset below reaches the march's
    // program.
    glUseProgram(static_cast<GLuint>(marchProgram));
    SetMarchUniforms(false, planes.texturePoint);
}

// Depth only among the planes: the march knows where they lie and needs no depth of its own.
// Either side of a plane shows, and texturing is the program's alone.
void SlicePlanesPainter::DrawPolygons(const Planes& planes, int width, int height) {
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // glClear obeys the depth mask, so writing must be enabled before the clear. The viewport does
    // not limit the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    const Vector3& size = planes.volumeSize;
    m_program->SetUniform("modelToClip", planes.modelToClip);
    m_program->SetUniform("densityWindowMin", static_cast<float>(planes.densityWindowMin));
    m_program->SetUniform("densityWindowMax", static_cast<float>(planes.densityWindowMax));
    m_program->SetUniform("densityScale", planes.densityScale);
    m_program->SetUniform("firstCentre", Vector3(0.5f / size.x, 0.5f / size.y, 0.5f / size.z));
    m_program->SetUniform(
        "lastCentre", Vector3(1.0f - 0.5f / size.x, 1.0f - 0.5f / size.y, 1.0f - 0.5f / size.z));
    glUseProgram(m_program->GetId());
    for (const Polygon& polygon : planes.polygons) {
        glBegin(GL_POLYGON);
        for (const Corner& corner : polygon) {
            glTexCoord3f(corner.textureCoordinate.x, corner.textureCoordinate.y,
                         corner.textureCoordinate.z);
            glVertex3f(corner.position.x, corner.position.y, corner.position.z);
        }
        glEnd();
    }
    glPopAttrib();
}

void SlicePlanesPainter::SetMarchUniforms(bool shown, const Vector3& texturePoint) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The locations are kept between frames and looked up again when a different program is
    // current.
    if (static_cast<GLuint>(program) != m_marchProgram) {
        m_marchProgram = static_cast<GLuint>(program);
        m_shownLocation = glGetUniformLocation(m_marchProgram, "slicePlanesShown");
        m_pointLocation = glGetUniformLocation(m_marchProgram, "slicePlanesPoint");
    }
    // A uniform the program lacks has location -1, which glUniform ignores without an error.
    glUniform1i(m_shownLocation, shown ? 1 : 0);
    glUniform3f(m_pointLocation, texturePoint.x, texturePoint.y, texturePoint.z);
}

} // namespace Corvane
