// host/frame: the frame loop and what paces it: the per-frame pass, the process
// list passes, the frame pump and pacer, the player safety net, the quit message
// and the exit teardown. Calls the system layer (hal), hosting, host/startup's
// loop state and host/settings; every service a frame step needs of the game,
// the window, the renderer, online play, sound and diagnostics through
// frame_loop_services.h.
//
// The per-frame loop that follows start-up.
#pragma once

#include "host/startup/startup_state.h"

// Runs frames until a quit, the end of a self-test or a failure; returns the
// process exit code.
int frame_loop_run(StartupState& state);
