// The demo's lower-screen plates: the tiles a menu's rows are framed with and
// the backdrop behind them, added to the level's lower-screen characters
// (member 13 of each language's archive, the font's glyphs in its first
// 16 KiB). They take the cells of glyph codes 224 on, which no character of
// the demo's messages has, so every glyph stays as it was.
//
// A plate is a fill in colour 1 framed in colour 3 with a sheen of colour 2
// under its top edge; the backdrop two tiles of colours 1 and 2; and a clear
// tile for the entries around them.
#pragma once

#include <vector>

#include "hosting/types.h"

namespace demo_plates {

enum Tile : u32 {
    kTopLeft = 480,
    kTop,
    kTopRight,
    kLeft,
    kFill,
    kRight,
    kBottomLeft,
    kBottom,
    kBottomRight,
    kBackdropA,
    kBackdropB,
    kBlank,  // clear: a map's entries off the plates (the font's tile 0 is a glyph)
    kEnd,
};

// The colour of pixel (x, y) of a plate tile.
inline u32 plate_colour(u32 tile, u32 x, u32 y) {
    const u32 column = (tile - kTopLeft) % 3, row = (tile - kTopLeft) / 3;
    if ((row == 0 && y == 0) || (row == 2 && y == 7) || (column == 0 && x == 0) || (column == 2 && x == 7)) return 3;
    if (row == 0 && y == 1) return 2;
    return 1;
}

// `characters` (at least 16 KiB) with the plate and backdrop tiles in place.
inline std::vector<u8> with_plates(std::vector<u8> characters) {
    if (characters.size() < 32 * kEnd) characters.resize(32 * kEnd, 0);
    for (u32 tile = kTopLeft; tile < kEnd; ++tile)
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; ++x) {
                const u32 c = tile == kBlank ? 0 : tile == kBackdropA ? 1 : tile == kBackdropB ? 2 : plate_colour(tile, x, y);
                u8& b = characters[32 * tile + 4 * y + x / 2];
                b = static_cast<u8>(x & 1 ? (b & 0x0F) | c << 4 : (b & 0xF0) | c);
            }
    return characters;
}

}  // namespace demo_plates
