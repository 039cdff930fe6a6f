// The level half of start-up: the level boot, the Stage, the player, the camera
// and the window, up to the frame loop.
#pragma once

#include "host/startup/startup_state.h"

// Runs start-up steps 26 to 31 (level boot, Stage, player, camera). Returns -1
// to go on, or the exit code to end main with.
int startup_level_boot(StartupState& state);
