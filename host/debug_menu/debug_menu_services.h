// What the debug menu uses of services not all built yet: the pause menu's
// input step, the host camera modes, the run mode, and the player's warp.
// Their owners provide the bodies; until then the stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

struct PadState;

// The host pause menu's input step: true when it took this frame's input.
bool pause_menu_input(bool pad_on, const PadState& pad);
// Whether the host camera modes are available, and applying one (0..3).
bool hostcam_modes_available();
void hostcam_set_mode(int mode);
// Applies the run mode (0 button, 1 analog, 2 auto).
void host_run_mode_apply(int mode);
// Puts the player at a place (whole units x 4096) facing `angle`, its speeds zeroed.
void player_warp_to(void* player, s32 x, s32 y, s32 z, s16 angle);
