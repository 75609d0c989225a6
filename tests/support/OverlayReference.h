#pragma once

#include "corvane/render/Render.h"
#include "support/Image.h"

#include <map>
#include <string>
#include <utility>

namespace Corvane::Testing {

// Draws overlay lines with the viewer's own Render::DrawText in the test's GL context, over the
// cleared background, as the viewer places them in its 800 x 600 window. Needs a current context
// and a working directory holding the shaders.
class OverlayReference {
public:
    static constexpr int WindowWidth = 800;
    static constexpr int WindowHeight = 600;
    static constexpr int TextLeft = WindowWidth - 230;
    static constexpr int BandWidth = WindowWidth - TextLeft;
    // A 9 x 15 glyph cell reaches 3 rows below its baseline and 11 above, so bands of 15 rows
    // from baseline - 3 hold one line each without overlap.
    static constexpr int BandHeight = 15;

    // textLeft: where the lines start, WindowWidth - 230 for a runner as wide as the window.
    explicit OverlayReference(int textLeft = TextLeft);

    int Left() const { return m_textLeft; }

    // The band of overlay line `line` (0 is the top line) showing text. Drawn once per line and
    // text, then remembered.
    const Image& LineBand(int line, const std::string& text);
    Image::Rgb Background();

    // Bottom row of a line's band, in window rows from the bottom.
    static int BandBottom(int line);

private:
    int m_textLeft;
    Render m_render;
    std::map<std::pair<int, std::string>, Image> m_bands;
};

} // namespace Corvane::Testing
