// The game window's state, shared by the window's own units.
#pragma once

#include <SDL.h>

#include "hosting/types.h"

struct WindowState {
    SDL_Window* window = nullptr;
    bool fullscreen = false;
    bool player_sized = false;  // set by the first resize or maximise of the player, never cleared
    bool halftone = false;
    bool no_focus = false;
    // The normal placement, style, aspect and render scale kept while full screen.
    int saved_x = 0, saved_y = 0, saved_w = 0, saved_h = 0;
    Uint32 saved_flags = 0;
    double saved_aspect = 0.0;
    int saved_scale = 0;
    // The size the window itself asked for last; its echo is no resize by the player.
    int own_resize_w = -1, own_resize_h = -1;
    // The stacked image presented, its size and the layout generation last seen.
    const u32* stack_image = nullptr;
    bool source_stacked = false;
    int stack_w = 0, stack_h = 0;
    int seen_generation = -1;
};

WindowState& window_state();
// Sets the client size, remembering that the window asked for it.
void window_set_client_size(SDL_Window* window, int w, int h);
