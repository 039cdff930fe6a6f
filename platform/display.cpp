/*
 * Finds the monitor's refresh rate through SDL and tells whether a screen is named in the
 * environment. A rate forced by a test comes first, then the cached answer, and only then is SDL
 * asked.
 */
#include "platform/display.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/env.h"

namespace {
// -1: not asked yet.
std::atomic<int> g_rate{-1};
std::atomic<int> g_forced{-1};

int ask_system() {
    bool started_here = false;
    // Video is shut down again only if it was started here; otherwise a window already using it
    // would lose it.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
        started_here = true;
    }
    int hz = 0;
    // The dummy and offscreen drivers invent a mode; they stand for no monitor.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool real = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    SDL_DisplayMode mode;
    if (real && SDL_GetNumVideoDisplays() > 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 1)
        hz = mode.refresh_rate;
    if (started_here) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return hz;
}
}  // namespace

int display_refresh_rate() {
    int forced = g_forced.load();
    if (forced >= 0) return forced;
    int rate = g_rate.load();
    if (rate < 0) {
        rate = ask_system();
        g_rate.store(rate);
    }
    return rate;
}

void display_refresh_rate_set_for_test(int hz) {
    // Every negative value is stored as -1, and the cache is cleared with it, so the next call
    // asks the system again.
    g_forced.store(hz < 0 ? -1 : hz);
    if (hz < 0) g_rate.store(-1);
}

bool display_screen_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = env_get(name); v && *v) return true;
    return false;
}
