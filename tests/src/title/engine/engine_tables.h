// The title engine's synthetic cartridge tables: the touch items on a grid,
// the message window's numbers with their close times, and the copy
// commands and the drawing toy's. The program that links engine_tables.cpp
// binds these as its game data.
#pragma once

#include "hosting/types.h"

namespace engine_fixture {

// The game heap the engine's runs use.
inline constexpr u32 kEngineHeapBytes = 4u << 20;

// Item k's layout position: a grid of 6 columns 40 pixels apart from (20, 20).
inline constexpr s16 item_x(u32 k) { return static_cast<s16>(20 + (k % 6) * 40); }
inline constexpr s16 item_y(u32 k) { return static_cast<s16>(20 + (k / 6) * 40); }

// The synthetic copy commands: file f to file g is 11 + the pair's number.
inline constexpr u8 kCopy[9] = {0, 11, 12, 13, 0, 14, 15, 16, 0};

// Puts every table back to its first contents.
void reset_engine_tables();

}  // namespace engine_fixture
