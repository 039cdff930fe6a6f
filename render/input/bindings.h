// The game actions' bindings: which keys and pad buttons stand for which action,
// read from the settings or, once the player rebinds, from the player profile's
// rows; and the button word of the held actions with its QV key bits.
//
// Start: bindings_init (once per process; every reader calls it). Stop: none.
// State: the settings' 15 keys and 7 pad masks, process-wide, filled once.
// Main thread only.
#pragma once

#include "hosting/types.h"
#include "render/input/pad.h"

constexpr int kKeyActions = 15;
constexpr int kPadActions = 7;

// Pad mask bits past the 16 XInput buttons: the two triggers.
constexpr u32 kPadMaskLeftTrigger = 0x10000;
constexpr u32 kPadMaskRightTrigger = 0x20000;

// Reads the keys and pad masks of the settings once; seeds the profile's rows
// from them while the profile has no custom bindings.
void bindings_init();
// Whether a key action (0..14) is held.
bool bindings_key_action_down(int index);
// Whether any key of a profile row is held, whatever custom_bindings says.
bool bindings_row_down(int row);
// Whether a pad cell of a profile row is held in the pad state, whatever
// custom_bindings says (with the menu settings, frontend/menu/menu_settings.cpp).
bool bindings_pad_action_down(const PadState& state, int row);
// Whether a pad action (0..6) is held in the pad state.
bool bindings_pad_key_down(const PadState& state, int index);
// Whether a pad mask matches the state: a held button, or a trigger above 100.
bool pad_mask_matches(u32 mask, const PadState& state);
// The button word of the game actions (keyboard always, pad when present).
u32 keys_buttons_word(bool pad_present, const PadState& state);
// The QV key bits of a button word.
u32 buttons_to_qv_keys(u32 word);
// The front end's binding capture finished with `code` (a key, a negated pad
// mask, or 0 to clear the cell).
void bindings_capture_store(s32 code);

// Test hook: forgets the tables so the next reader loads them again.
void bindings_reset_for_test();
