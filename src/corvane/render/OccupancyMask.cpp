/*
 * Limits later drawing to the pixels covered by bricks that may show. Update takes the boundary
 * triangles from m_bricks in texture coordinates, stretches them over the model-space box and
 * uploads them; Mark draws them into the stencil buffer alone and leaves the test on until Unmark.
 * Update and SetMatrices must come before Mark, or it draws stale or missing faces.
 */
#include "corvane/render/OccupancyMask.h"

#include "corvane/render/ShaderFiles.h"

#include <GL/glew.h>

namespace Corvane {

OccupancyMask::OccupancyMask(const DensityRangeLevels& levels, int width, int height, int depth)
    : m_bricks(levels, width, height, depth),
      m_program(new OpenglGpuProgram(ShaderFiles::RayVertex, ShaderFiles::MaskPixel)), m_buffer(0),
      m_hasStencil(false) {
    // Each brick has at most six faces of two triangles.
    const std::size_t mostFloats = static_cast<std::size_t>(m_bricks.BricksX()) *
                                   static_cast<std::size_t>(m_bricks.BricksY()) *
                                   static_cast<std::size_t>(m_bricks.BricksZ()) * 6 * 2 * 9;
    // A triangle is three points of three floats, so one brick needs at most 6 * 2 * 9 = 108.
    // BoundaryFaces clears the vector but keeps this capacity.
    m_faces.reserve(mostFloats);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mostFloats * sizeof(float)), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    m_hasStencil = stencilBits > 0;
}

OccupancyMask::~OccupancyMask() {
    glDeleteBuffers(1, &m_buffer);
}

void OccupancyMask::Update(const OccupiedBricks::Shows& shows, const Vector3& boxMin,
                           const Vector3& boxMax) {
    m_bricks.BoundaryFaces(shows, m_faces);
    const float origin[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float sides[3] = {boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z};
    // The floats run x, y, z, so index % 3 is the axis. In a box from -1 to 1, 0.25 becomes -1 +
    // 0.25 * 2 = -0.5.
    for (std::size_t index = 0; index < m_faces.size(); ++index) {
        m_faces[index] = origin[index % 3] + m_faces[index] * sides[index % 3];
    }
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // This always fits, as the buffer was sized for all six faces of every brick.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_faces.size() * sizeof(float)),
                    m_faces.data());
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

void OccupancyMask::SetMatrices(const Matrix4& modelMatrix, const Matrix4& viewMatrix,
                                const Matrix4& projectionMatrix) {
    m_program->SetUniform("modelMatrix", modelMatrix);
    m_program->SetUniform("viewMatrix", viewMatrix);
    m_program->SetUniform("projectionMatrix", projectionMatrix);
}

void OccupancyMask::Mark() {
    if (!m_hasStencil) {
        return;
    }
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    // Pushed after the stencil test is enabled, so the pop restores culling and the depth test but
    // leaves the stencil test on.
    glPushAttrib(GL_ENABLE_BIT);
    // A brick's faces turned either way mark its pixels, whichever side the eye is on.
    glDisable(GL_CULL_FACE);
    // With no depth test every fragment counts as passing, so GL_REPLACE writes the 1.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(m_program->GetId());
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_faces.size() / 3));
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(program));
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // From here only pixels holding 1 pass, and drawing no longer alters the mask.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void OccupancyMask::Unmark() {
    glDisable(GL_STENCIL_TEST);
}

} // namespace Corvane
