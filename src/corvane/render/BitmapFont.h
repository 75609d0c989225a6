#pragma once

#include <string>

namespace Corvane {

// The viewer's text face, GLUT's 9 x 15 bitmap font, drawn at the current raster position. It
// works with or without a GLUT window: pictures drawn without a display show the same glyphs.
class BitmapFont {
public:
    static constexpr int CharacterWidth = 9;
    static constexpr int CharacterHeight = 15;

    static void Write(const std::string& text);
};

} // namespace Corvane
