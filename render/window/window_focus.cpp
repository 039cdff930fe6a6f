// Whether the game window has the input focus; a unit of its own so that a
// program may stand in its own answer.
#include <SDL.h>

#include "host/settings/env_switch.h"
#include "render/window/window.h"
#include "render/window/window_internal.h"

bool input_window_has_focus() {
    static const bool no_gate = switch_present("VORNAX_INPUT_NOFOCUSGATE");
    if (no_gate || !window_state().window) return true;
    return (SDL_GetWindowFlags(window_state().window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
