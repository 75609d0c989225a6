/*
 * Draws textured slices, line segments, filled rectangles and copied pixels through the
 * fixed-function matrix stack, in window pixels. The drawing methods put their work between Begin,
 * which saves GL state and sets projection and clip, and End, which restores it. Init must run
 * before DrawSlice, which uses the program built there. Reshape must follow a change of window
 * size, because Begin takes its projection from the stored one.
 */
#include "corvane/render/SlicePainter.h"

#include "corvane/render/ShaderFiles.h"

#include <GL/glew.h>

namespace Corvane {

SlicePainter::SlicePainter(int width, int height)
    : m_width(width), m_height(height), m_previousProgram(0) {}

void SlicePainter::Init() {
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    m_program.reset(new OpenglGpuProgram(ShaderFiles::SliceVertex, ShaderFiles::SlicePixel));
    // The sampler reads unit 0, the unit Begin makes active.
    m_program->SetUniform("volumeData", 0);
    // Puts back the caller's program, since building and setting up this one may change which is
    // current.
    glUseProgram(static_cast<GLuint>(previous));
}

void SlicePainter::Reshape(int width, int height) {
    m_width = width;
    m_height = height;
}

// Window pixels, no depth, no culling (the flips turn some quadrilaterals over), clipped to the
// pane; texturing is the slice program's alone.
void SlicePainter::Begin(const Rectangle& clip) {
    // The current program belongs to no attribute group, so glPushAttrib would not save it. There
    // is one slot for it: a nested Begin would overwrite it, so pairs must not nest.
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_previousProgram);
    glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.left, clip.bottom, clip.width, clip.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with the origin at the lower left.
    glOrtho(0.0, m_width, 0.0, m_height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Lines, fills and copies use fixed-function colour; DrawSlice binds its own program
    // afterwards.
    glUseProgram(0);
}

void SlicePainter::End() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(m_previousProgram));
}

void SlicePainter::DrawSlice(const Rectangle& pane, const std::array<Corner, 4>& corners,
                             const Vector3& volumeSize, float windowMin, float windowMax,
                             float densityScale) {
    Begin(pane);
    m_program->SetUniform("densityWindowMin", windowMin);
    m_program->SetUniform("densityWindowMax", windowMax);
    m_program->SetUniform("densityScale", densityScale);
    // Centres of the first and last voxel in texture coordinates: 100 voxels along an axis give
    // 0.005 and 0.995.
    m_program->SetUniform("firstCentre",
                          Vector3(0.5f / volumeSize.x, 0.5f / volumeSize.y, 0.5f / volumeSize.z));
    m_program->SetUniform("lastCentre",
                          Vector3(1.0f - 0.5f / volumeSize.x, 1.0f - 0.5f / volumeSize.y,
                                  1.0f - 0.5f / volumeSize.z));
    // Must come after Begin, which unbinds programs, and before glBegin, since GL forbids changing
    // programs inside a primitive.
    glUseProgram(m_program->GetId());
    glBegin(GL_QUADS);
    for (const Corner& corner : corners) {
        glTexCoord3f(corner.textureCoordinate.x, corner.textureCoordinate.y,
                     corner.textureCoordinate.z);
        glVertex2f(corner.x, corner.y);
    }
    glEnd();
    End();
}

void SlicePainter::DrawSegments(const Rectangle& pane, const std::vector<Segment>& segments,
                                const Vector3& colour) {
    Begin(pane);
    glColor3f(colour.x, colour.y, colour.z);
    glBegin(GL_LINES);
    for (const Segment& segment : segments) {
        glVertex2f(segment.fromX, segment.fromY);
        glVertex2f(segment.toX, segment.toY);
    }
    glEnd();
    End();
}

void SlicePainter::Fill(const Rectangle& rectangle, const Vector3& colour) {
    Begin(rectangle);
    glColor3f(colour.x, colour.y, colour.z);
    // glRecti takes opposite corners, not a size: left 10 and width 30 cover pixel columns 10 to
    // 39.
    glRecti(rectangle.left, rectangle.bottom, rectangle.left + rectangle.width,
            rectangle.bottom + rectangle.height);
    End();
}

// Begin replaces this scissor box with its own, and End brings it back through the attribute
// stack.
void SlicePainter::ClipTo(const Rectangle& rectangle) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(rectangle.left, rectangle.bottom, rectangle.width, rectangle.height);
}

void SlicePainter::Unclip() {
    glDisable(GL_SCISSOR_TEST);
}

void SlicePainter::CopyPixels(const Rectangle& from, int toLeft, int toBottom) {
    Begin(Rectangle{toLeft, toBottom, from.width, from.height});
    // Sets the raster position directly in window pixels, bypassing the matrices. Copied pixels
    // become fragments there, so Begin's scissor box and disabled texturing apply to them.
    glWindowPos2i(toLeft, toBottom);
    glCopyPixels(from.left, from.bottom, from.width, from.height, GL_COLOR);
    End();
}

} // namespace Corvane
