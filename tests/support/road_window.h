// A road played in windows on a private X server: the play log the program
// writes in its folder, the game window's id, and the picture it shows once
// the play log says a moment has come.
#pragma once

#include <atomic>
#include <string>

#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"

// The play log the run writes in its folder (standard error goes there).
std::string road_play_log(const TempDir& dir);
// The game window's id on the display, 0 while none shows: the title names it
// for the program, the level path for the adventure.
unsigned long road_game_window(const std::string& display);
// Waits until the play log holds `marker` (or the run has ended), then, a
// moment later, reads the window back; empty when the moment never came.
WindowShot road_shot_at(const TempDir& dir, const std::string& display, const std::string& marker,
                        const std::atomic<bool>& ended);
