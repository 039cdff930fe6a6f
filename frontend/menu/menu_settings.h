// Moving option values between settings.json, the player profile and the
// menu; the controls page's 14 x 3 grid of key and pad bindings with its
// capture of a new key or button, clearing and resetting; the colour editor's
// hex text kept in step with the profile's palettes; the chat line opened
// from a pad.
//
// Start and stop: none. State: the capture mode, the previous pad code and
// the colour editor's last seen values, process statics, main thread only. No
// registers are hooked.
#pragma once

#include "hosting/types.h"

struct PadState;

// The window's messages the menu sees: key down, character, system key down.
enum MenuMessage { kMsgKeyDown = 0x100, kMsgChar = 0x102, kMsgSysKeyDown = 0x104 };
// The auto-repeat bit of a key message's flags.
constexpr u32 kMsgRepeatFlag = 1u << 30;

void menu_load_settings();
bool menu_save_profile();
bool menu_binding_action(int action);
bool menu_input_capture_step(const PadState* pad);
bool menu_key_message(int message, int key, u32 flags);
bool bindings_pad_action_down(const PadState& pad, int row);
// The capture mode: 0 none, 1 keyboard key, 2 pad button, 3 either.
int binding_capture_mode();
// Saves the menu's options (action 4): the profile, then settings.json; true
// when both were written.
bool menu_save_settings();

// Test hook: no capture, and the colour editor's last seen values forgotten.
void menu_settings_reset_for_test();
