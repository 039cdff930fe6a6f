// The debug level select's font: 8 KiB of characters for each engine's
// backgrounds and the 512-byte palette both its backgrounds and its sprites
// take. The scene writes a character's code as the tile number, so tile c is
// the demo font's shape of character c (digits, capitals, and the small
// letters in the capitals' shapes), one pixel in, with a shadow one pixel
// right and down; tile 255, the scene's blank, and every tile no character
// has are clear. Each glyph's rows shade through the palette's fourteen hues,
// starting a hue further on for each character code, over a dark backdrop.
// And the list itself: its rows, their names and the heading.
#include <string>
#include <vector>

#include "tests/support/demo_art.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_set.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u32 kInkColours = 14, kShadow = 15;

Bytes font_characters() {
    Bytes d(8 * 1024, 0);
    auto put = [&](u32 tile, u32 x, u32 y, u32 colour) {
        u8& b = d[32 * tile + 4 * y + x / 2];
        b = static_cast<u8>(x & 1 ? (b & 0x0F) | colour << 4 : (b & 0xF0) | colour);
    };
    for (u32 c = 0; c < 255; ++c) {
        const u8 code = demo_font::code_of(static_cast<char>(c));
        if (code == 0xFF || c == ' ') continue;
        const auto shape = demo_font::shape(code);
        auto ink = [&](u32 x, u32 y) { return x >= 1 && x <= 5 && y < 7 && (shape[y] >> (5 - x) & 1); };
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; ++x) {
                if (ink(x, y)) put(c, x, y, 1 + (y + c) % kInkColours);
                else if (x > 0 && y > 0 && ink(x - 1, y - 1)) put(c, x, y, kShadow);
            }
    }
    return d;
}

// Palette 0: a dark blue backdrop, fourteen hues round the colour wheel, a
// near-black shadow; the other rows the plain hues.
Bytes font_palette() {
    Bytes d = demo_art::palettes(16);
    auto set_colour = [&](u32 c, u16 v) {
        d[2 * c] = static_cast<u8>(v);
        d[2 * c + 1] = static_cast<u8>(v >> 8);
    };
    set_colour(0, demo_art::rgb(2, 3, 10));
    static constexpr u8 kHues[kInkColours][3] = {
        {31, 31, 31}, {31, 28, 8}, {31, 22, 4}, {31, 14, 6}, {31, 8, 12}, {28, 8, 24}, {20, 10, 31},
        {12, 16, 31}, {6, 24, 31}, {6, 30, 26}, {10, 31, 14}, {20, 31, 8}, {26, 30, 20}, {24, 24, 28},
    };
    for (u32 c = 0; c < kInkColours; ++c) set_colour(1 + c, demo_art::rgb(kHues[c][0], kHues[c][1], kHues[c][2]));
    set_colour(kShadow, demo_art::rgb(1, 1, 3));
    return d;
}

// The list's 54 rows: every level the demo's headers name (1 to 53 but 41,
// which no overlay holds), the courses the demo plays by their own names and
// the rest by number, then the minigame menu and the versus menu. Each row's
// name is a string of the common module; the table's name words point at them.
constexpr int kNoLevel = 41, kLastLevel = 53;

std::string row_name(int level) {
    switch (level) {
        case 1: return "FIRST COURSE";
        case 2: return "CASTLE GROUNDS";
        case 16: return "DESERT COURSE";
        default: return "LEVEL " + std::to_string(level);
    }
}

DemoBytes level_rows(DemoSet& set) {
    DemoBytes rows;
    auto row = [&](const std::string& name, int level) {
        rows.ptr(set.common(DemoBytes().text(name))).u8v(static_cast<u32>(level)).u8v(0).u16v(0);
    };
    for (int level = 1; level <= kLastLevel; ++level)
        if (level != kNoLevel) row(row_name(level), level);
    row("MINIGAMES", -1);
    row("VERSUS", -2);
    // The heading the list's first line shows, right after the rows.
    return rows.text("DEMO LEVEL SELECT");
}

}  // namespace

void demo_tables_level_select(DemoSet& set) {
    const Bytes font = font_characters();
    set.table("level_select.font.main_characters", font);
    set.table("level_select.font.sub_characters", font);
    set.table("level_select.font.palette", font_palette());
    set.common_table("level_select.levels", level_rows(set));
}
