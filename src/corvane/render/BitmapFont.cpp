#include "corvane/render/BitmapFont.h"

#include <GL/glew.h>
#include <GL/glut.h>

namespace Corvane {

#ifndef _WIN32
namespace {

// freeglut's glyph table, which it exports as fghFontByID: glutBitmapCharacter refuses to draw
// before glutInit, and glutInit needs a display. Each glyph is its width, then its rows.
struct FreeglutFont {
    char* name;
    int quantity;
    int height;
    const GLubyte** characters;
    float xOrigin;
    float yOrigin;
};

} // namespace

extern "C" FreeglutFont* fghFontByID(void* font);

// What glutBitmapCharacter does, glyph for glyph.
void BitmapFont::Write(const std::string& text) {
    const FreeglutFont* font = fghFontByID(GLUT_BITMAP_9_BY_15);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const char character : text) {
        const GLubyte* glyph = font->characters[static_cast<unsigned char>(character)];
        glBitmap(glyph[0], font->height, font->xOrigin, font->yOrigin, static_cast<float>(glyph[0]),
                 0.0f, glyph + 1);
    }
    glPopClientAttrib();
}
#else
// Windows' freeglut exports no glyph table; pictures there need the window's GLUT.
void BitmapFont::Write(const std::string& text) {
    for (const char character : text) {
        glutBitmapCharacter(GLUT_BITMAP_9_BY_15, static_cast<unsigned char>(character));
    }
}
#endif

} // namespace Corvane
