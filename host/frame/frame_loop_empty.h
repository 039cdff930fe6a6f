// The frame loop run for a frame budget, and the headless run of the loop with
// no level (no player, camera, Stage or window), which lets the loop, its
// pacing and the exit reports run where no game can boot.
#pragma once

#include "host/startup/startup_state.h"

// The frame loop with its scene-frame budget given instead of asked of the scene
// harness: the loop returns 0 at the start of pass frames + 1 (0: no budget).
int frame_loop_run_budget(StartupState& state, long frames);
// The loop with nothing booted, for `frames` passes; returns the loop's result
// (0). Needs the console ranges, the system layer and the installed frame pump
// (start-up steps 11 and 18); when the game has no vertical-blank handler yet,
// a do-nothing one is installed so that the idle wait ends each frame as usual.
int frame_loop_run_empty(long frames);
