// The per-frame loop that follows start-up.
#pragma once

#include "host/startup/startup_state.h"

// Runs frames until a quit, the end of a self-test or a failure; returns the
// process exit code.
int frame_loop_run(StartupState& state);
