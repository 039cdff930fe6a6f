// render/input: key and pad bindings and their reading. May call the platform
// layer, host/settings and the window (render/window).
//
// Log names of key and pad bindings.
#pragma once

#include <cstddef>

// A virtual-key code's name: the named keys, "%c" for A..Z and 0..9, "F%d" for
// F1..F24, else "key 0x%02x". Returns the buffer.
const char* binding_key_name(int vk, char* buffer, std::size_t size);
// A pad-button mask's name: "unbound", the single buttons, else "pad 0x%04x".
const char* binding_pad_name(unsigned mask, char* buffer, std::size_t size);
// A profile binding cell's label on the bindings page: "UNBOUND", "PAD %s" or
// "PAD %X" for a negated pad mask, "KEY %c", "KEY F%d", "KEY %s" for the named
// keys, else "KEY %02X". Returns the buffer.
const char* binding_cell_label(int cell, char* buffer, std::size_t size);
