// The pause menu: during play the front end's menu opens over the game
// picture on page 14 (PAUSED) with the option, mods and pack pages behind it.
// Without a network session it holds the game (host_menu_hold); online the
// game runs on underneath.
//
// Start: the game's input step runs pause_menu_step once a frame (through
// rozu_menu_ingame_input). Stop: pause_resume. State: the open flag, the
// pause key's edge and withheld flags, the previous navigation word and the
// pad buttons held back, process statics beside the MenuState; main thread
// only. No registers are hooked.
#pragma once

#include "hosting/types.h"

struct PadState;

// True when the pause menu took this frame's input (open, or opened or
// closed now); the game then gets no input this frame.
bool pause_menu_step(bool with_pad, const PadState* pad);
// Draws the current page over the game picture (rows `stride` apart, at the
// current picture size), the game picture itself as the backdrop.
void pause_menu_draw(u32* game_picture, int stride);
void pause_resume();
// Opens the menu as the pause key does, without asking the game (the
// front end's binding self-test, which has no game under it).
void pause_menu_open_now();

void host_menu_hold_set(bool on);

// Test hook: closed, nothing held or withheld.
void pause_menu_reset_for_test();
