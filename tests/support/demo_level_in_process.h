// Demo level 1 played inside the test program, as the program's entry plays
// it: for tests that read the game's state after the start-up.
#pragma once

#include "tests/support/run_vornax.h"

// Places the demo cartridge in `dir`, enters it and plays `frames` frames of
// level 1 headless, start-up on a low stack of its own; the program's exit
// code, or -1 when the folder cannot be entered. Run it in a fresh process:
// the game's state stays behind.
int play_demo_level_in_process(const TempDir& dir, int frames);
