#include "corvane/opengl/OpenglOffscreenContext.h"

#include "corvane/opengl/OpenglEntryPoints.h"

#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

namespace Corvane {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("cannot draw without a display: " + what);
}

EGLDisplay SurfacelessDisplay() {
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

EGLContext CreateContext(EGLDisplay display) {
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        Fail("EGL offers no desktop OpenGL");
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1) {
        Fail("EGL offers no configuration for OpenGL");
    }
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        Fail("EGL cannot create an OpenGL context");
    }
    return context;
}

} // namespace

OpenglOffscreenContext::OpenglOffscreenContext(int width, int height)
    : m_display(SurfacelessDisplay()), m_context(nullptr), m_framebuffer(0), m_colourBuffer(0),
      m_depthBuffer(0), m_width(width), m_height(height) {
    m_context = CreateContext(m_display);
    if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) != EGL_TRUE) {
        eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
        Fail("EGL cannot make the context current");
    }
    if (!OpenglEntryPoints::Load() || !GLEW_VERSION_2_1 || glGenFramebuffers == nullptr) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
        Fail("the context lacks OpenGL 2.1 with framebuffer objects");
    }
    CreateFramebuffer();
}

OpenglOffscreenContext::~OpenglOffscreenContext() {
    DeleteFramebuffer();
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    eglTerminate(m_display);
}

void OpenglOffscreenContext::Resize(int width, int height) {
    DeleteFramebuffer();
    m_width = width;
    m_height = height;
    CreateFramebuffer();
}

void OpenglOffscreenContext::CreateFramebuffer() {
    glGenRenderbuffers(1, &m_colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
    glGenRenderbuffers(1, &m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              m_colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Fail("no framebuffer of " + std::to_string(m_width) + " x " + std::to_string(m_height) +
             " pixels");
    }
    glViewport(0, 0, m_width, m_height);
}

void OpenglOffscreenContext::DeleteFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_colourBuffer);
    glDeleteRenderbuffers(1, &m_depthBuffer);
}

} // namespace Corvane
