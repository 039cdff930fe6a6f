// The virtual-key codes that bindings, settings.json and player.json keep, and
// their SDL scancodes. Stored files keep the virtual-key codes; the keyboard is
// read through SDL by scancode, so this one table maps between the two.
//
// Start/stop: none (a constant table). State: none.
#pragma once

// The SDL scancode that stands for a virtual-key code, or 0 when the code has
// none. The generic modifiers (0x10 shift, 0x11 ctrl, 0x12 alt) give their left
// key; keycode_vk_held reads both sides for them.
int keycode_vk_to_scancode(int vk);
// The virtual-key code of an SDL scancode, or 0 when none stands for it. A key
// reads as the code a key press reports: either Shift gives 0x10, either Ctrl
// 0x11, either Alt 0x12, both Enter keys 0x0D (the codes the default bindings
// and the bindings page use).
int keycode_scancode_to_vk(int scancode);
// Whether the virtual key is held in an SDL keyboard state array of `count`
// entries (SDL_GetKeyboardState): the generic modifiers read either side.
bool keycode_vk_held(int vk, const unsigned char* state, int count);
