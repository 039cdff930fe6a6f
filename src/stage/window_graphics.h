// The shared window graphics: the window's background characters and their
// palette, loaded into the main engine for the scenes that draw a framed
// window. The source is the game's data in the console image.
//
// State: the loaded flag, in an image band (a savestate carries it). Game thread.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kWindowCharacterBytes = 8 * 1024;
inline constexpr u32 kWindowPaletteBytes = 96, kWindowPaletteOffset = 416;

// The game's window characters (8 KiB) and their palette (96 bytes), each
// with the bytes its data holds; false when this build's data holds none.
struct WindowGraphicsSource {
    const void* characters;
    u32 characterBytes;
    const void* palette;
    u32 paletteBytes;
};
bool window_graphics_source(WindowGraphicsSource* out);

// Copies the characters to the main BG character base (offset 0) and the
// palette to byte 416 of the main BG palette, and sets the loaded flag.
// Without the game's data, or with less of it than the copies take (said in
// one line), nothing is written and the flag stays as it was.
void LoadWindowGraphics();
u8 window_graphics_loaded();
