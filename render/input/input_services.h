// What the host input calls of services built elsewhere: the player profile's
// bindings and its save, the front end's chat line, binding capture, held-back
// pad buttons and message line, the self-test that drives the input, the debug
// menu's key rebind capture, the sub-screen panel switch, the minimap's
// rectangle and resize handle, the composed level-clear picture's buttons, the
// online touch injection, the game's touch block and sample buffer, and what
// the camera buttons read of the game: its corner routine, the first player's
// input record and the key words.
#pragma once

#include "hosting/types.h"
#include "render/twod/minimap_panel.h"
#include "render/twod/screen_compose.h"
#include "render/twod/star_save_dialog.h"
#include "render/twod/twod_services.h"

// ---- Player profile (the player's own bindings, player.json) ----

constexpr int kProfileBindingRows = 14;
constexpr int kProfileBindingCells = 3;
// Whether the profile's binding rows are in force for every game action.
bool profile_custom_bindings();
void profile_set_custom_bindings(bool on);
// A cell of a binding row: > 0 a virtual-key code, < 0 a negated pad mask, 0
// unbound. Rows and cells outside the table read 0 and are not written.
s32 profile_binding_cell(int row, int cell);
void profile_set_binding_cell(int row, int cell, s32 code);
// Saves player.json.
void profile_save();

// ---- Front end ----

// The chat line is being typed.
bool frontend_chat_typing();
// The bindings page's capture waits for a key or pad button, and the row and
// cell it writes; clearing it ends the wait.
bool frontend_binding_capture_waiting();
void frontend_binding_capture_target(int* row, int* cell);
void frontend_binding_capture_clear();
// The pad buttons held when the pause menu closed, until each is released.
u32 frontend_pad_held_back_mask();
// The front end's message line: clear it, or show a text for some frames.
void frontend_message_clear();
void frontend_message_show(const char* text, int frames);

// ---- Frame loop, debug menu ----

// A self-test drives the input (its own stick and buttons).
bool selftest_drives_input();
// The run-button capture (the debug menu's key rebind) is armed.
bool run_capture_armed();

// ---- Screen composition ----

// sub_panel_on and no_interactive_window: render/twod/screen_compose.h.

// ---- Minimap panel and composed level-clear picture ----

// The minimap's rectangle and resize handle (MinimapRect, minimap_rect, the
// minimap_handle_* calls) are in render/twod/minimap_panel.h; the composed
// star-save picture's clear_compose_drawn and clear_compose_point_to_touch in
// render/twod/star_save_dialog.h.

// ---- Online play ----

// A touch online play injects this frame: true with the touch and its point.
bool comms_inject_touch(int* touch, int* x, int* y);
// The game's touch-sample ring position (0..8) and its advance by one sample.
u32 touch_ring_position();
void touch_ring_advance();

// ---- The game's touch data ----

// The game's 16-byte touch block (its first four bytes: pen, changed, x, y;
// in the console image, render/input/stylus.cpp).
u8* game_touch_block();
// The game's nine-slot touch sample buffer (four half-words a slot; null while
// the multiplayer step has none) and the four reader words of its touch ring
// (in the console image beside the touch block).
u16* game_touch_samples();
const u32* game_touch_ring_readers();

// ---- The game's camera buttons ----

// The game's routine that turns each player's touch in the bottom corners of
// the touch screen into the L (0x0200) and R (0x0100) camera bits of that
// player's input record (or clears them while a dialog is open).
void touch_camera_buttons();
// The players' 4-byte touch records (pen, changed, x, y), beside the pad words.
// The corner routine's bits land in the controller records (held keys at +4,
// newly pressed at +6; src/framework/soft_reset.h).
u8* PadState_InputRecords();
// The per-player key words (game_keys_current, game_keys_pressed):
// render/twod/twod_services.h.
