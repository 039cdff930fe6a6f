/*
 * Shows an error box through SDL, or prints the message when that is not possible.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
}

bool message_box_error(const char* title, const char* text) {
    if (display_available() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0) return true;
    std::fprintf(stderr, "%s\n%s\n", title, text);
    std::fflush(stderr);
    return false;
}
