// The shared window graphics: the window's background characters and their
// palette, loaded into the main engine for the scenes that draw a framed
// window. The source is the game's data, under the keys window.characters
// (8 KiB) and window.palette (96 bytes).
//
// State: the loaded flag, in an image band (a savestate carries it). Game thread.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kWindowCharacterBytes = 8 * 1024;
inline constexpr u32 kWindowPaletteBytes = 96, kWindowPaletteOffset = 416;

// Copies the characters to the main BG character base (offset 0) and the
// palette to byte 416 of the main BG palette, and sets the loaded flag.
// Without the game's data (a binding shorter than the copies take is refused
// as none), nothing is written and the flag stays as it was.
void LoadWindowGraphics();
u8 window_graphics_loaded();
