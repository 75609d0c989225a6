#pragma once

#include "corvane/render/Render.h"
#include "corvane/scene/TableEditor.h"

namespace Corvane {

// Draws the table editor's panel over the picture: a dark panel, the histogram's bars in grey,
// the opacity's points joined by straight lines, each point a square in its colour (outlined in
// white while dragged), the colour band, the lowest and highest value under it and the title
// above. The program, the enables, the active texture unit, the matrices and the matrix mode are
// left as Render::DrawText leaves them.
class TableEditorPainter {
public:
    static const Vector3 PanelColour;
    static constexpr float PanelOpacity = 0.8f;

    static void Draw(Render& render, const TableEditor& editor);
};

} // namespace Corvane
