/*
 * Sets up one process-wide OpenGL 3.3 core context through EGL with no window or surface behind
 * it. The first headless_gl_create does the work; later calls make no new attempt and ignore their
 * software_only argument. headless_gl_make_current then binds the context to the calling thread,
 * and headless_gl_destroy gives up both context and display.
 */
#include "platform/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

namespace {
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLContext g_context = EGL_NO_CONTEXT;
bool g_tried = false;
const char* g_error = nullptr;

bool create(bool software_only) {
    // Mesa reads this variable when it picks a driver, so it has to be set before the display is
    // initialised.
    if (software_only) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) {
        g_error = "EGL has no platform displays";
        return false;
    }
    g_display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, &major, &minor)) {
        g_display = EGL_NO_DISPLAY;
        g_error = "the surfaceless EGL display would not start";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        g_error = "EGL offers no desktop OpenGL";
        return false;
    }
    // The surface type defaults to window; 0 lifts that demand, since a surfaceless display need
    // not offer window configs.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Without a matching config the context is still tried with a null one, which EGL accepts
    // where it supports contexts without a config.
    if (!eglChooseConfig(g_display, config_attributes, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    g_context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, context_attributes);
    if (g_context == EGL_NO_CONTEXT) {
        g_error = "no OpenGL 3.3 core context";
        eglTerminate(g_display);
        g_display = EGL_NO_DISPLAY;
        return false;
    }
    return true;
}
}  // namespace

bool headless_gl_create(bool software_only, const char** error) {
    if (!g_tried) {
        g_tried = true;
        create(software_only);
    }
    if (error) *error = g_error;
    return g_context != EGL_NO_CONTEXT;
}

bool headless_gl_make_current() {
    if (g_context == EGL_NO_CONTEXT) return false;
    return eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_context) == EGL_TRUE;
}

void headless_gl_destroy() {
    if (g_display == EGL_NO_DISPLAY) return;
    // EGL only marks a context for deletion while it is current, so it is unbound from this thread
    // first.
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_context != EGL_NO_CONTEXT) eglDestroyContext(g_display, g_context);
    eglTerminate(g_display);
    g_context = EGL_NO_CONTEXT;
    g_display = EGL_NO_DISPLAY;
}
