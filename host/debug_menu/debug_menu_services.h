// What the debug menu uses of services beside it: the pause menu's input step
// and the host menus' hold (frontend/menu), the host camera modes and the run mode
// (host/frame/input/input_step.cpp); the player's warp is the Player's
// (src/player/player_warp.h).
#pragma once

#include "hosting/types.h"

struct PadState;

// The host pause menu's input step: true when it took this frame's input.
bool pause_menu_input(bool pad_on, const PadState& pad);
// The host menus' hold of the game, shared with the pause menu
// (frontend/menu/pause_menu.cpp).
void host_menu_hold_set(bool on);
// Whether the host camera modes are available, and applying one (0..3).
bool hostcam_modes_available();
void hostcam_set_mode(int mode);
// Applies the run mode (0 button, 1 analog, 2 auto); it is kept in the settings file.
void host_run_mode_apply(int mode);
