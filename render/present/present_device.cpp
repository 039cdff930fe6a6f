// The process-wide graphics device: one OpenGL context, made on the game
// window when there is one (SDL), else headless (EGL surfaceless). "WARP", the
// software device, is Mesa's software renderer.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/headless_gl.h"
#include "render/present/present.h"
#include "render/present/present_internal.h"
#include "render/window/window.h"

namespace {

struct Device {
    bool attempted = false;
    bool exists = false;
    bool failed = false;
    int choice = -1;
    unsigned level = 0;
    bool warp = false;
    char adapter[128] = {};
    double ms = 0;
    bool second_line = false;
    SDL_GLContext window_context = nullptr;
    SDL_Window* home = nullptr;  // the window the context was made on
    SDL_Window* current = nullptr;
    bool headless = false;
};
Device g_device;

void read_identity() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::size_t n = 0;
    if (renderer)
        for (; renderer[n] && n < sizeof g_device.adapter - 1; ++n) {
            unsigned char c = static_cast<unsigned char>(renderer[n]);
            g_device.adapter[n] = c >= 128 ? '?' : static_cast<char>(c);
        }
    g_device.adapter[n] = '\0';
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    g_device.level = static_cast<unsigned>(major) * 16u + static_cast<unsigned>(minor);
    g_device.warp = present_renderer_is_software(renderer);
}

void release_device() {
    gpu_timer_release();
    if (!g_device.exists) return;
    if (present_device_make_current()) glFinish();
    if (g_device.window_context) {
        SDL_GL_MakeCurrent(g_device.home, nullptr);
        SDL_GL_DeleteContext(g_device.window_context);
        g_device.window_context = nullptr;
    }
    if (g_device.headless) headless_gl_destroy();
    g_device.exists = false;
}

// One attempt: on the game window when it can take OpenGL, else headless.
bool try_create(bool software) {
    SDL_Window* window = static_cast<SDL_Window*>(window_game());
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) return false;
        g_device.window_context = context;
        g_device.home = g_device.current = window;
        read_identity();
        if (software && !g_device.warp) {
            // The software renderer was asked for and this is not it.
            SDL_GL_DeleteContext(context);
            g_device.window_context = nullptr;
            return false;
        }
        return true;
    }
    if (!headless_gl_create(software, nullptr) || !headless_gl_make_current()) return false;
    g_device.headless = true;
    read_identity();
    return true;
}

}  // namespace

bool present_renderer_is_software(const char* name) {
    if (!name) return false;
    // Mesa's software renderers, on their own or under another driver (zink
    // on lavapipe), and Windows' software device under Mesa's Direct3D 12
    // driver (WSL); in any case.
    for (const char* kind : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "basic render driver"})
        if (strcasestr(name, kind)) return true;
    return false;
}

void present_prepare_window_system() {
    present_settings_load();
    // Mesa reads this when its driver loads, before any context exists.
    if (present_settings().device_choice == 1) env_set("LIBGL_ALWAYS_SOFTWARE", "1");
}

bool present_get_device(int choice) {
    if (g_device.attempted) {
        if (g_device.exists && choice != g_device.choice && !g_device.second_line) {
            g_device.second_line = true;
            std::fprintf(stderr,
                         "[gpu] a second setting asked for a %s device; this process already has the %s one and shares it.\n",
                         choice == 1 ? "software (WARP)" : "hardware", g_device.warp ? "software (WARP)" : "hardware");
        }
        return g_device.exists;
    }
    g_device.attempted = true;
    g_device.choice = choice;
    double t0 = present_now_ms();
    bool ok;
    if (choice == 1) {
        ok = try_create(true);
    } else {
        ok = try_create(false);
        if (ok && choice == 0 && g_device.warp) {
            // Hardware only, and the only device here draws in software.
            release_device();
            g_device.window_context = nullptr;
            ok = false;
        }
        if (!ok && choice < 0) ok = try_create(true);
    }
    g_device.ms = present_now_ms() - t0;
    if (!ok) {
        g_device.failed = true;
        return false;
    }
    g_device.exists = true;
    std::atexit(release_device);
    return true;
}

int present_device_choice() {
    present_settings_load();
    return present_settings().device_choice;
}

bool present_device_make_current() {
    if (!g_device.exists) return false;
    if (g_device.headless) return headless_gl_make_current();
    SDL_Window* w = g_device.current ? g_device.current : g_device.home;
    return SDL_GL_MakeCurrent(w, g_device.window_context) == 0;
}

bool present_device_bind_window(SDL_Window* window) {
    if (!g_device.exists || g_device.headless || !window) return false;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return false;
    if (SDL_GL_MakeCurrent(window, g_device.window_context) != 0) return false;
    g_device.current = window;
    return true;
}

bool present_device_get() { return g_device.exists; }
const char* present_adapter_name() { return g_device.adapter; }
double present_device_ms() { return g_device.ms; }
bool present_device_failed() { return g_device.failed; }
unsigned present_feature_level() { return g_device.level; }
bool present_device_is_warp() { return g_device.exists && g_device.warp; }

double present_now_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
