// The demo cartridge's HUD art: the sprite characters of the HUD's two banks
// (4-bit tiles laid out for the level's 2D sprite mapping, 32 tiles a row)
// and the HUD's own palette row. The counters' digits take the demo font's
// shapes in white with a black edge; the coin is a gold disc, the power star
// a yellow five-pointed star with eyes, the silver star its grey twin, the red
// coin a red disc, the life icon the Player's face (red cap, skin, brown
// moustache); the multiplication sign, the timer's clock and its marks are
// white on black edges. Tiles no icon takes stay solid in colours of their
// own (the sprites that borrow them draw plain blocks).
#pragma once

#include <vector>

#include "hosting/types.h"

namespace hud_icons {

// Where each icon's characters begin: tile numbers as the sprite entries
// give them (0-255 the first bank, 256-511 the second). A 16 x 16 icon takes
// its tile, the next one and the two below them (32 further on).
inline constexpr u32 kTimesTile = 2;         // 8 x 8
inline constexpr u32 kCoinTile = 4;          // 16 x 16
inline constexpr u32 kPowerStarTile = 6;     // 16 x 16
inline constexpr u32 kSilverStarTile = 8;    // 16 x 16
inline constexpr u32 kRedCoinTile = 10;      // 16 x 16
inline constexpr u32 kMinuteMarkTile = 12;   // 8 x 8
inline constexpr u32 kSecondMarkTile = 13;   // 8 x 8
inline constexpr u32 kClockTile = 14;        // 16 x 16
inline constexpr u32 kDigitTile = 256;       // digit d: 8 x 16 at kDigitTile + d
inline constexpr u32 kLifeIconTile = 272;    // character c: 16 x 16 at kLifeIconTile + 2c
inline constexpr u32 kLifeIcons = 4;
inline constexpr u32 kHudPalette = 0;        // the palette row all of them use

// A counter digit's sprite entry: its offset from the point it is drawn at,
// its shape and size (8 x 16: vertical, the smallest) and its first tile.
struct DigitEntry {
    s32 x = 0, y = 0;
    u32 shape = 2, size = 0;
    u32 tile = 0;
};
inline DigitEntry digit_entry(u32 d) { return DigitEntry{0, 0, 2, 0, kDigitTile + d}; }

// The 256 tiles of the first bank (tiles 0-255) and of the second (256-511).
std::vector<u8> first_bank();
std::vector<u8> second_bank();
// The HUD's palette row: 16 colours, colour 0 transparent.
std::vector<u8> palette_row();

}  // namespace hud_icons
