#include "corvane/opengl/OpenglEntryPoints.h"

#include <GL/glew.h>

namespace Corvane {

// glewInit loads the context's entry points first and then looks for a GLX display, which a
// context without a window has none of; only the entry points are used.
bool OpenglEntryPoints::Load() {
    const GLenum result = glewInit();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    return result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY;
#else
    return result == GLEW_OK;
#endif
}

} // namespace Corvane
