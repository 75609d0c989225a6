/*
 * Draws the box as twelve lines and then six handles over them, in immediate mode. Corners and
 * handles arrive with y down, and Vertex and Square flip them just before they reach OpenGL. Both
 * helpers only emit vertices, so they must be called between glBegin and glEnd.
 */
#include "corvane/render/CropBoxOverlay.h"

#include "corvane/render/PixelDrawing.h"

#include <GL/glew.h>

namespace Corvane {

namespace {

const float EdgeColour[3] = {1.0f, 0.85f, 0.2f};
const float AxisColours[3][3] = {{0.95f, 0.25f, 0.2f}, {0.3f, 0.9f, 0.3f}, {0.3f, 0.5f, 1.0f}};
const float HighlightColour[3] = {1.0f, 1.0f, 1.0f};
const float OutlineColour[3] = {0.0f, 0.0f, 0.0f};
const float EdgeWidth = 1.5f;

void Vertex(const CropBoxOverlay::Point& point, int height) {
    // With a height of 600, a point 10 pixels from the top gets y = 590.
    glVertex2f(point[0], static_cast<float>(height) - point[1]);
}

void Square(const CropBoxOverlay::Point& middle, float halfSide, int height) {
    const float x = middle[0];
    const float y = static_cast<float>(height) - middle[1];
    glVertex2f(x - halfSide, y - halfSide);
    glVertex2f(x + halfSide, y - halfSide);
    glVertex2f(x + halfSide, y + halfSide);
    glVertex2f(x - halfSide, y + halfSide);
}

} // namespace

void CropBoxOverlay::Draw(const Corners& corners, const Handles& handles, int highlighted,
                          int width, int height) {
    // Must stay a named object: a temporary would be destroyed before the first line is drawn.
    const PixelDrawing pixels(width, height);
    glLineWidth(EdgeWidth);
    glColor3fv(EdgeColour);
    glBegin(GL_LINES);
    for (int corner = 0; corner < 8; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
            // Takes each edge once, from its lower end: corner 5 (binary 101) has only bit 1
            // clear, so it is joined to corner 7 alone.
            if ((corner >> axis & 1) == 0) {
                Vertex(corners[corner], height);
                Vertex(corners[corner | 1 << axis], height);
            }
        }
    }
    glEnd();
    // Outlined, so that a handle shows on a picture of its own colour.
    glBegin(GL_QUADS);
    for (int face = 0; face < 6; ++face) {
        glColor3fv(OutlineColour);
        // The black square is 10 pixels wide and the coloured one after it 8, leaving a one-pixel
        // rim.
        Square(handles[face], HandleHalfSide + 1.0f, height);
        // Faces 0 and 1 share the first axis colour; -1 matches no face.
        glColor3fv(face == highlighted ? HighlightColour : AxisColours[face / 2]);
        Square(handles[face], HandleHalfSide, height);
    }
    glEnd();
}

} // namespace Corvane
