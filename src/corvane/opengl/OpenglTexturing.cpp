/*
 * Disables the 1D, 2D and 3D targets unit by unit, because glDisable on a texture target affects
 * the active unit alone.
 */
#include "corvane/opengl/OpenglTexturing.h"

#include <GL/glew.h>

#include <initializer_list>

namespace Corvane {

void OpenglTexturing::DisableOnEveryUnit() {
    // Stays 1 if the query fails, so unit 0 is still handled.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D}) {
            glDisable(target);
        }
    }
}

} // namespace Corvane
