/*
 * Sets up desktop OpenGL through EGL without a window system and gives it a pbuffer to draw into.
 * The constructor goes from display to API, configuration, context and surface, makes the context
 * current and only then loads the GL entry points, which need one. LiveContexts is shared by the
 * objects of this class, so that the common display ends with the last of them. Resize replaces
 * the surface alone and keeps the context with its GL objects. Release undoes the work, both for
 * the destructor and for a constructor that fails late.
 */
#include "corvane/opengl/OpenglOffscreenContext.h"

#include "corvane/opengl/OpenglEntryPoints.h"

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Corvane {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("cannot draw without a display: " + what);
}

EGLDisplay SurfacelessDisplay() {
    // An extension function, so it is fetched by name at run time.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        Fail("EGL has no platform displays (eglGetPlatformDisplayEXT)");
    }
    const EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        Fail("EGL's surfaceless platform is not available (Mesa's libegl-mesa0)");
    }
    return display;
}

// EGL's display is one per process and eglTerminate ends every context on it: the last context
// of several (a Python module's renderers, say) ends it.
int LiveContexts = 0;

void TerminateWhenLast(EGLDisplay display) {
    // With two contexts alive, the first Release lowers the count from 2 to 1 and the display
    // stays; the second reaches 0 and ends it.
    if (LiveContexts == 0) {
        eglTerminate(display);
    }
}

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// Exactly 8 bits of red, green and blue and no alpha, as the window's 24-bit visual has (EGL
// offers 10-bit configurations first, which round colours differently), and a stencil buffer for
// the renderer's culling.
EGLConfig ChooseConfig(EGLDisplay display) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,   EGL_DEPTH_SIZE,  24,
                                 EGL_NONE};
    EGLint configCount = 0;
    // Without an array, this call only reports how many configurations match; the second call
    // fills the array of that size.
    eglChooseConfig(display, attributes, nullptr, 0, &configCount);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(configCount, 0)));
    if (configCount < 1 || eglChooseConfig(display, attributes, configs.data(), configCount,
                                           &configCount) != EGL_TRUE) {
        Fail("EGL offers no configuration for OpenGL");
    }
    // eglChooseConfig takes sizes as minimums and so may offer deeper colour. The exact sizes are
    // therefore tested here, and multisampled configurations are passed over.
    for (const EGLConfig config : configs) {
        if (Attribute(display, config, EGL_RED_SIZE) == 8 &&
            Attribute(display, config, EGL_GREEN_SIZE) == 8 &&
            Attribute(display, config, EGL_BLUE_SIZE) == 8 &&
            Attribute(display, config, EGL_ALPHA_SIZE) == 0 &&
            Attribute(display, config, EGL_SAMPLES) == 0) {
            return config;
        }
    }
    Fail("EGL offers no configuration of 8-bit colour for OpenGL");
}

} // namespace

OpenglOffscreenContext::OpenglOffscreenContext(int width, int height)
    : m_display(SurfacelessDisplay()), m_config(nullptr), m_context(nullptr), m_surface(nullptr),
      m_width(width), m_height(height) {
    // The bound API decides what eglCreateContext makes; EGL's default is OpenGL ES. This comes
    // before the context is created.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        TerminateWhenLast(m_display);
        Fail("EGL offers no desktop OpenGL");
    }
    try {
        m_config = ChooseConfig(m_display);
    } catch (...) {
        TerminateWhenLast(m_display);
        throw;
    }
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, nullptr);
    if (m_context == EGL_NO_CONTEXT) {
        TerminateWhenLast(m_display);
        Fail("EGL cannot create an OpenGL context");
    }
    // Counted only once the context exists, to match the decrement in Release. The failures above
    // have no context to destroy, so they call TerminateWhenLast directly.
    ++LiveContexts;
    // The destructor does not run for a constructor that throws, so the context and a surface made
    // so far are released here.
    try {
        CreateSurface();
        if (!OpenglEntryPoints::Load() || !GLEW_VERSION_2_1) {
            Fail("the context lacks OpenGL 2.1");
        }
    } catch (...) {
        Release();
        throw;
    }
}

OpenglOffscreenContext::~OpenglOffscreenContext() {
    Release();
}

void OpenglOffscreenContext::Release() {
    // EGL puts off destroying a context or surface while it is current, so it is let go first.
    DropCurrent();
    if (m_surface != EGL_NO_SURFACE) {
        eglDestroySurface(m_display, m_surface);
    }
    eglDestroyContext(m_display, m_context);
    --LiveContexts;
    TerminateWhenLast(m_display);
}

void OpenglOffscreenContext::MakeCurrent() {
    if (eglMakeCurrent(m_display, m_surface, m_surface, m_context) != EGL_TRUE) {
        Fail("EGL cannot make the context current");
    }
}

void OpenglOffscreenContext::DropCurrent() {
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void OpenglOffscreenContext::Resize(int width, int height) {
    DropCurrent();
    eglDestroySurface(m_display, m_surface);
    // Cleared so that, if CreateSurface fails, Release does not destroy the old surface a second
    // time.
    m_surface = EGL_NO_SURFACE;
    m_width = width;
    m_height = height;
    CreateSurface();
}

// A pbuffer rather than a framebuffer object: Mesa draws into it as into a window, upside down
// in memory, so the rasteriser's arithmetic and therefore every pixel equal the viewer's.
void OpenglOffscreenContext::CreateSurface() {
    const EGLint attributes[] = {EGL_WIDTH, m_width, EGL_HEIGHT, m_height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(m_display, m_config, attributes);
    if (m_surface == EGL_NO_SURFACE) {
        Fail("no picture of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
             " pixels");
    }
    // A new surface takes effect only once it is bound together with the context, so both the
    // constructor and Resize end up current on the calling thread.
    MakeCurrent();
}

} // namespace Corvane
