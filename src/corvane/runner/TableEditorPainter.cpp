#include "corvane/runner/TableEditorPainter.h"

#include "corvane/render/PixelDrawing.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace Corvane {

const Vector3 TableEditorPainter::PanelColour(0.05f, 0.05f, 0.08f);

namespace {

const Vector3 TextColour(1.0f, 1.0f, 1.0f);
const Vector3 HintColour(0.7f, 0.7f, 0.75f);
const float BarColour[3] = {0.38f, 0.38f, 0.42f};
const float FrameColour[3] = {0.55f, 0.55f, 0.6f};
const float CurveColour[3] = {1.0f, 0.85f, 0.2f};
const float OutlineColour[3] = {0.0f, 0.0f, 0.0f};
const float DraggedColour[3] = {1.0f, 1.0f, 1.0f};
const float CurveWidth = 2.0f;
const float MarkerHalfSide = 4.0f;
// Texts sit this far above their rectangles' bottoms; glyphs are this wide.
const int TextRaise = 5;
const int GlyphWidth = 9;

void Rectangle(float left, float bottom, float right, float top) {
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
}

void Square(const TableEditor::Place& middle, float halfSide) {
    Rectangle(middle[0] - halfSide, middle[1] - halfSide, middle[0] + halfSide,
              middle[1] + halfSide);
}

void Colour(const Vector3& colour) {
    glColor3f(colour.x, colour.y, colour.z);
}

void DrawHistogram(const TableEditor& editor) {
    glColor3fv(BarColour);
    glBegin(GL_QUADS);
    const float bottom = static_cast<float>(editor.Plot().bottom);
    for (const std::array<float, 3>& bar : editor.HistogramBars()) {
        Rectangle(bar[0], bottom, bar[1], bar[2]);
    }
    glEnd();
}

void DrawFrame(const TableEditor::Rectangle& area) {
    glColor3fv(FrameColour);
    glBegin(GL_LINE_LOOP);
    Rectangle(static_cast<float>(area.left) - 0.5f, static_cast<float>(area.bottom) - 0.5f,
              static_cast<float>(area.left + area.width) + 0.5f,
              static_cast<float>(area.bottom + area.height) + 0.5f);
    glEnd();
}

// Shaded from point to point, each end's colour beyond it.
void DrawBand(const TableEditor& editor) {
    const TableEditor::Rectangle band = editor.Band();
    const float bottom = static_cast<float>(band.bottom);
    const float top = static_cast<float>(band.bottom + band.height);
    const std::vector<PointTable::Point>& points = editor.Table().Points();
    glBegin(GL_QUAD_STRIP);
    Colour(points.front().colour);
    glVertex2f(static_cast<float>(band.left), bottom);
    glVertex2f(static_cast<float>(band.left), top);
    for (const PointTable::Point& point : points) {
        Colour(point.colour);
        glVertex2f(editor.XOf(point.value), bottom);
        glVertex2f(editor.XOf(point.value), top);
    }
    Colour(points.back().colour);
    glVertex2f(static_cast<float>(band.left + band.width), bottom);
    glVertex2f(static_cast<float>(band.left + band.width), top);
    glEnd();
}

void DrawCurve(const TableEditor& editor, const std::vector<TableEditor::Place>& places) {
    const TableEditor::Rectangle plot = editor.Plot();
    glLineWidth(CurveWidth);
    glColor3fv(CurveColour);
    glBegin(GL_LINE_STRIP);
    glVertex2f(static_cast<float>(plot.left), places.front()[1]);
    for (const TableEditor::Place& place : places) {
        glVertex2f(place[0], place[1]);
    }
    glVertex2f(static_cast<float>(plot.left + plot.width), places.back()[1]);
    glEnd();
}

void DrawMarkers(const TableEditor& editor, const std::vector<TableEditor::Place>& places) {
    const std::vector<PointTable::Point>& points = editor.Table().Points();
    glBegin(GL_QUADS);
    for (std::size_t index = 0; index < places.size(); ++index) {
        glColor3fv(editor.Dragged() == index ? DraggedColour : OutlineColour);
        Square(places[index], MarkerHalfSide + 1.5f);
        Colour(points[index].colour);
        Square(places[index], MarkerHalfSide);
    }
    glEnd();
}

void DrawGeometry(const TableEditor& editor, int width, int height) {
    const PixelDrawing pixels(width, height);
    glShadeModel(GL_SMOOTH);

    const std::vector<TableEditor::Place> places = editor.PointPlaces();
    // The frame first: the lowest density's bar may be a pixel wide at the plot's edge.
    DrawFrame(editor.Plot());
    DrawHistogram(editor);
    DrawBand(editor);
    DrawFrame(editor.Band());
    DrawCurve(editor, places);
    DrawMarkers(editor, places);
}

} // namespace

void TableEditorPainter::Draw(Render& render, const TableEditor& editor) {
    const TableEditor::Rectangle panel = editor.Panel();
    render.DrawPanel(panel.left, panel.bottom, panel.width, panel.height, PanelColour,
                     PanelOpacity);
    DrawGeometry(editor, render.Width(), render.Height());
    const TableEditor::Rectangle plot = editor.Plot();
    const TableEditor::Rectangle band = editor.Band();
    const int titleBaseline = plot.bottom + plot.height + TextRaise + 2;
    const std::string title = editor.TitleText();
    render.DrawText(title, plot.left, titleBaseline, TextColour);
    // The hint at the right, where the title leaves room for it.
    const std::string hint = TableEditor::HintText();
    const int hintLeft = plot.left + plot.width - static_cast<int>(hint.size()) * GlyphWidth;
    if (hintLeft >= plot.left + static_cast<int>(title.size() + 2) * GlyphWidth) {
        render.DrawText(hint, hintLeft, titleBaseline, HintColour);
    }
    render.DrawText(editor.LowestText(), band.left, panel.bottom + TextRaise, TextColour);
    const std::string highest = editor.HighestText();
    render.DrawText(highest, band.left + band.width - static_cast<int>(highest.size()) * GlyphWidth,
                    panel.bottom + TextRaise, TextColour);
}

} // namespace Corvane
