// The level's lower-screen backgrounds: the characters every language's
// archive holds (member 13: the demo font's characters, with the dialog's
// plates' tiles and the menus' plates (demo_plates.h) in glyph cells no
// message uses), the background palette the
// level loads for them (file 38919) and the map of the star-save dialog's
// plates (file 38916): three plates of four map rows each under the dialog's
// three rows of text, bevelled within a dark edge. The pause pages
// light a row up by giving its map rows palette 2 in place of palette 1, so
// the plates are drawn in palette 1 and palette 2 holds their lit colours.
// The text layer draws its glyphs in palette 0, ink colour 15: white.
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo/course_map.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_plates.h"
#include "tests/support/demo_set.h"

namespace {

using demo_art::rgb;

// The plates' nine tiles (corners, edges and the fill, row by row) are
// glyph cells 224-232 (their top halves, tiles 448-456) of the font's
// characters; the map's clear tile is glyph cell 233's, which no shape fills.
constexpr u32 kPlateTiles = 448, kClearTile = 457;
constexpr u32 kFill = 1, kRim = 2, kOutline = 3, kShine = 4, kShadow = 5;

void pixel(std::vector<u8>& chars, u32 tile, u32 x, u32 y, u32 colour) {
    u8& b = chars[32 * tile + 4 * y + x / 2];
    b = (x & 1) ? static_cast<u8>((b & 0x0F) | colour << 4) : static_cast<u8>((b & 0xF0) | colour);
}

// A plate's pixel by its distances from the plate's four outer edges: a dark
// edge with its corners cut off, a light rim along the top and the left and a
// shadow along the bottom and the right, a shine inside the light rim, then
// the fill.
u32 plate_colour(u32 top, u32 bottom, u32 left, u32 right) {
    const u32 vertical = top < bottom ? top : bottom, horizontal = left < right ? left : right;
    const u32 d = vertical < horizontal ? vertical : horizontal;
    if (vertical == 0 && horizontal == 0) return 0;
    if (d == 0) return kOutline;
    const bool lit_side = (top == d || left == d) && bottom != d && right != d;
    if (d == 1) return lit_side ? kRim : kShadow;
    if (d == 2 && lit_side) return kShine;
    return kFill;
}

// The font's characters with the plates' tiles: tile 3r + c is the plate's
// row r (0 top, 1 middle, 2 bottom) and column c (0 left, 1 middle, 2 right),
// the middle ones as they repeat inside a plate.
std::vector<u8> characters() {
    std::vector<u8> chars = demo_plates::with_plates(demo_font::characters());
    constexpr u32 kFar = 8;  // a middle tile lies at least a tile from the edges
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < 8; ++x) {
                    const u32 top = r == 0 ? y : kFar, bottom = r == 2 ? 7 - y : kFar;
                    const u32 left = c == 0 ? x : kFar, right = c == 2 ? 7 - x : kFar;
                    pixel(chars, kPlateTiles + 3 * r + c, x, y, plate_colour(top, bottom, left, right));
                }
    return chars;
}

// A 32 x 32 map: plates across columns 1-30 of map rows 6-9, 11-14 and 16-19,
// the rows the dialog's texts and highlights take, in palette 1.
std::vector<u8> plates_map() {
    std::vector<u16> map(32 * 32, static_cast<u16>(kClearTile));
    for (u32 top : {6u, 11u, 16u})
        for (u32 r = 0; r < 4; ++r)
            for (u32 c = 1; c <= 30; ++c) {
                const u32 row = r == 0 ? 0 : r == 3 ? 2 : 1, column = c == 1 ? 0 : c == 30 ? 2 : 1;
                map[(top + r) * 32 + c] = static_cast<u16>((kPlateTiles + 3 * row + column) | 1u << 12);
            }
    std::vector<u8> bytes(2 * map.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
        bytes[2 * i] = static_cast<u8>(map[i]);
        bytes[2 * i + 1] = static_cast<u8>(map[i] >> 8);
    }
    return bytes;
}

// 16 rows of 16 colours (the game over reads all 512 bytes). Row 0, the text's: a deep blue backdrop (colour 0
// is the screen's), white ink. Row 1, the plates: slate blue with a pale rim
// and a near-black edge; row 2 the same lit in amber (the game over menu's
// plates, demo_plates.h, take colours 1-3 of the same rows); row 3 the two
// dark reds of the game over menu's backdrop. The other rows keep the demo's
// own hues but rows 4 and 5, the course map's colours. The file is stored as
// it is: the level, the boot's dialog, the game over and the versus menu
// read it so.
std::vector<u8> palette() {
    std::vector<u8> rows = demo_art::palettes(16);
    auto set = [&](u32 row, u32 colour, u16 v) {
        rows[2 * (16 * row + colour)] = static_cast<u8>(v);
        rows[2 * (16 * row + colour) + 1] = static_cast<u8>(v >> 8);
    };
    set(0, 0, rgb(3, 5, 12));
    set(0, 15, rgb(31, 31, 31));
    set(1, kFill, rgb(7, 11, 19));
    set(1, kRim, rgb(14, 19, 27));
    set(1, kOutline, rgb(1, 2, 5));
    set(1, kShine, rgb(10, 14, 22));
    set(1, kShadow, rgb(4, 6, 12));
    set(2, kFill, rgb(21, 13, 3));
    set(2, kRim, rgb(29, 22, 8));
    set(2, kOutline, rgb(6, 3, 1));
    set(2, kShine, rgb(25, 17, 5));
    set(2, kShadow, rgb(13, 7, 1));
    set(3, 1, rgb(9, 1, 2));
    set(3, 2, rgb(13, 2, 4));
    course_map::put_colours(rows);
    return rows;
}

}  // namespace

void demo_tables_lower_screen(DemoSet& set) {
    for (const char* archive : {"ARCHIVE/cee.narc", "ARCHIVE/cef.narc", "ARCHIVE/ceg.narc", "ARCHIVE/cei.narc", "ARCHIVE/ces.narc"})
        set.archive_member(archive, 13, lz77_compress(characters()));
    set.archive_member("ARCHIVE/c2d.narc", 7, palette());
    set.archive_member("ARCHIVE/c2d.narc", 4, lz77_compress(plates_map()));
}
