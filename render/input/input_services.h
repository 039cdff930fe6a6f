// What the host input calls of services built elsewhere: the player profile's
// bindings and its save, the front end's chat line, binding capture, held-back
// pad buttons and message line, the self-test that drives the input, the debug
// menu's key rebind capture, the composed level-clear picture's buttons, the
// minimap's resize handle and the online touch injection.
#pragma once

#include "hosting/types.h"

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
// The debug menu's key rebind capture waits for a key.
bool debug_key_rebind_waiting();
