// The level half of start-up: the level boot, the Stage, the player, the camera
// and the window, up to the frame loop.
#pragma once

#include "host/startup/startup_state.h"

// Runs start-up steps 26 to 31 (level boot, Stage, player, camera) with the
// level summaries and the boot timing line. Returns -1
// to go on, or the exit code to end main with.
int startup_level_boot(StartupState& state);

// The two parts of it that run no game code of their own: step 26 up to the
// game heap (the spawn and legacy flags, the level dump timed into the print
// bucket, the debug menu's switches, the level boot's globals), and step 27
// (the Stage, the character, the level boot and the file of its level model,
// the collision summary, the fader watch, the scene-tree report, the debug
// spawn, the spawn census, the area summary and the boot timing line). The
// second returns -1 to go on, or 2 with its line when no Stage could be built.
void startup_level_head(StartupState& state);
int startup_stage_and_spawn(StartupState& state);

// The level the level road is to boot, checked before any of it runs: a level
// handed over by a scene run, or VORNAX_LEVEL, that this program does not host
// (or a VORNAX_LEVEL that is not a number) is refused with one line naming it
// and the hosted levels. Returns -1 to go on, or 2.
int startup_level_check();

// Step 36 up to the frame loop: the level-crossing frame routine, the
// VORNAX_IRQ2_NO_IME choice and the editor channel (when asked for).
void startup_loop_entry();
