// The 18-slot tables of the scene classes whose seats fill them from the
// cartridge's words and whose tables no symbol of the game names: the boot
// scene, download play and the minigame menu. And the game over scene's
// letters, rows and art: eight letters, G A M E and O V E R, four sliding in
// from the left and four from the right onto two words across the top screen
// over a backdrop of coloured bands, and where the two menu rows of the
// lower screen lie. A slot the class takes from the scene base holds the
// console address of the base's shared body (the scene-fill address table
// knows it); a slot of the class's own holds a made-up address of the class's
// own method, which the seat replaces.
#include <initializer_list>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_set.h"

namespace {

// The console address of the scene base's body of each slot the classes
// share (0: the class's own slot).
constexpr u32 kBaseBody[18] = {0,          0x02043BF0, 0x0202E398, 0x0202E3A4, 0x0202E3C8, 0x0202E3D4,
                               0,          0x02043C80, 0x02043494, 0,          0x0204349C, 0x0204357C,
                               0,          0x0202E5D0, 0x0202E5F0, 0x0202E62C, 0,          0};

DemoBytes scene_table(u32 own_methods, std::initializer_list<int> own) {
    DemoBytes t;
    for (int slot = 0; slot < 18; ++slot) {
        bool mine = false;
        for (int k : own) mine = mine || k == slot;
        t.u32v(mine ? own_methods + 4 * static_cast<u32>(slot) : kBaseBody[slot]);
    }
    return t;
}

// The game over letters: left 40 + 24 i for the first
// word and 144 + 24 (i - 4) for the second, each starting 160 pixels off its
// side (a multiple of the 12-pixel step or not, the slide clamps on arrival).
constexpr s16 kLetterTarget[8] = {40, 64, 88, 112, 144, 168, 192, 216};
constexpr s16 kLetterRun = 160;

// A 32 x 32 map of diagonal bands of solid tiles, each band in a palette of
// its own (`palettes` of them), but for the rows first..last, left clear.
Bytes band_map(u32 palettes, u32 first, u32 last) {
    Bytes d(2 * 32 * 32, 0);
    for (u32 y = 0; y < 32; ++y) {
        if (y >= first && y <= last) continue;
        for (u32 x = 0; x < 32; ++x) {
            const u32 band = (x + y) / 3;
            const u32 entry = (1 + band % 15) | (band % palettes) << 12;
            d[2 * (32 * y + x)] = static_cast<u8>(entry);
            d[2 * (32 * y + x) + 1] = static_cast<u8>(entry >> 8);
        }
    }
    return d;
}

// The letters' sprite characters, laid out for the two-dimensional mapping the
// scene's display leaves on (32 tiles a row): letter i's 16 x 16 block at
// tiles 2i, 2i + 1, 32 + 2i and 33 + 2i. Each letter is the demo font's shape
// at twice its size, its rows shading from colour 1 at the top to colour 14 at
// the bottom, with an outline in colour 15.
constexpr char kLetters[8] = {'G', 'A', 'M', 'E', 'O', 'V', 'E', 'R'};

Bytes letter_characters() {
    Bytes d(32 * 64, 0);
    auto put = [&](u32 letter, u32 x, u32 y, u32 colour) {
        const u32 tile = 2 * letter + x / 8 + 32 * (y / 8);
        u8& b = d[32 * tile + 4 * (y % 8) + (x % 8) / 2];
        b = static_cast<u8>(x & 1 ? (b & 0x0F) | colour << 4 : (b & 0xF0) | colour);
    };
    for (u32 i = 0; i < 8; ++i) {
        const auto shape = demo_font::shape(demo_font::code_of(kLetters[i]));
        auto ink = [&](int x, int y) {
            x -= 3;
            y -= 1;
            return x >= 0 && x < 10 && y >= 0 && y < 14 && (shape[y / 2] >> (4 - x / 2) & 1);
        };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (ink(x, y)) {
                    put(i, x, y, 1 + static_cast<u32>(y) * 13 / 15);
                    continue;
                }
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) edge = edge || ink(x + dx, y + dy);
                if (edge) put(i, x, y, 15);
            }
    }
    return d;
}

// The letters' palette: gold at the top shading to deep orange, a dark
// outline; the other fifteen rows the plain hues.
Bytes letter_palette() {
    Bytes d = demo_art::palettes(16);
    for (u32 c = 1; c < 15; ++c) {
        const u16 v = demo_art::rgb(31, 30 - 2 * (c - 1), 8 - c / 2);
        d[2 * c] = static_cast<u8>(v);
        d[2 * c + 1] = static_cast<u8>(v >> 8);
    }
    const u16 outline = demo_art::rgb(6, 2, 0);
    d[30] = static_cast<u8>(outline);
    d[31] = static_cast<u8>(outline >> 8);
    return d;
}

// A 16 x 16 sprite centred on its origin: the definition's one entry.
DemoBytes letter_sprite(u32 tile) {
    return DemoBytes().u16v(0xF8).u16v(0x1F8 | 1u << 14).u16v(tile).u16v(0xFFFF);
}

void game_over_art(DemoSet& set) {
    using demo_art::palettes;
    using demo_art::solid_tiles;
    // The upper screen: BG2's characters (member 12 of the language archive),
    // palette (416 bytes) and map, the letters clear of the bands. BG0's map
    // (file 604) is a map of the level's upper screen as well: the demo
    // leaves it out.
    set.archive_member("ARCHIVE/cee.narc", 12, lz77_compress(solid_tiles(16)));
    set.file_at_id(561, "game_over_bg.pal", lz77_compress(palettes(13)));
    set.file_at_id(562, "game_over_bg2.map", lz77_compress(band_map(13, 10, 14)));
    // The letters' characters and palette.
    set.file_at_id(563, "game_over_letters.chr", lz77_compress(letter_characters()));
    set.file_at_id(564, "game_over_letters.pal", lz77_compress(letter_palette()));
    // The lower screen's files (the palette 0x9807, the rows' map 0x9801,
    // the backdrop's map 552) are game_over_menu.cpp's.
}

void game_over_tables(DemoSet& set) {
    DemoBytes start, target, rows;
    for (int i = 0; i < 8; ++i) {
        const s16 from = static_cast<s16>(i < 4 ? kLetterTarget[i] - kLetterRun : kLetterTarget[i] + kLetterRun);
        start.u16v(static_cast<u16>(from));
        target.u16v(static_cast<u16>(kLetterTarget[i]));
    }
    // Rows 0 and 1 at tile rows 7 and 13: the touch bands y 56-87 and 104-135.
    rows.u16v(7 * 32).u16v(13 * 32);
    set.table("game_over.letter_start_x", start);
    set.table("game_over.letter_target_x", target);
    set.table("game_over.row_offsets", rows);
    // The letters' sprite definitions, rows of the common module (whose
    // pointer words the program relinks).
    DemoBytes sprites;
    for (u32 i = 0; i < 8; ++i) sprites.ptr(set.common(letter_sprite(2 * i)));
    set.common_table("game_over.letter_sprites", sprites);
    game_over_art(set);
}

}  // namespace

void demo_tables_scenes(DemoSet& set) {
    set.table("scenes.tables.boot", scene_table(0x02150000, {0, 6, 9, 12, 16, 17}));
    set.table("scenes.tables.download_play", scene_table(0x02150100, {0, 3, 6, 9, 12, 16, 17}));
    set.table("scenes.tables.minigame_menu", scene_table(0x020C1000, {0, 3, 6, 9, 12, 16, 17}));
    // The versus entry's, which its overlay's data names; its eight own
    // slots are the class's.
    set.versus_row(0x0211D304, scene_table(0x0211B524, {0, 1, 3, 6, 9, 12, 16, 17}));
    game_over_tables(set);
}
