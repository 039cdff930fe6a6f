// The title engine's tables: the touch items (layouts, rows, graphics and
// depths, with items 0-2's own for message language 5 and item 8's for
// languages 3 and 4), the file cache's slot table, the faces' slots, the
// figures' animation slots, the title and options screens' palettes and
// billboard moves, the display's toon tables and light targets, the sprite
// set, the message window, the file select's elastic sheet and its markers,
// the text renderer, the sound bank, the focus marker's looks, the marker
// template, the file select's copy commands and the numbers' digit widths.
//
// The cache's slots name the demo's title files (files_and_faces), whose 2D
// art is a block of solid tiles on each clear background screen; the page
// sprites' cells and the markers' cell animations are rows of the common
// module their words point at, and the faces have no texture-transform
// animation (their words are 0).
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_set.h"
#include "tests/support/particle_archive.h"
#include "tests/support/synthetic_model.h"
#include "tests/support/title_files.h"

namespace {

DemoBytes halfwords(std::initializer_list<u32> values) {
    DemoBytes b;
    for (u32 v : values) b.u16v(v);
    return b;
}

DemoBytes& layout(DemoBytes& b, u32 type, s32 x, s32 y, s32 dx, s32 dy) {
    return b.u16v(type)
        .u16v(static_cast<u32>(x) & 0xFFFF)
        .u16v(static_cast<u32>(y) & 0xFFFF)
        .u16v(static_cast<u32>(dx) & 0xFFFF)
        .u16v(static_cast<u32>(dy) & 0xFFFF);
}

// A graphic: cell size, texture row and a hit rectangle of the cell's size
// about the item's position.
DemoBytes& graphic(DemoBytes& b, u32 width, u32 height, u32 texture_x, u32 texture_y) {
    const u32 left = static_cast<u32>(-static_cast<s32>(width / 2)) & 0xFFFF;
    const u32 top = static_cast<u32>(-static_cast<s32>(height / 2)) & 0xFFFF;
    return b.u16v(width).u16v(height).u16v(texture_x).u16v(texture_y).u16v(left).u16v(top).u16v(width / 2).u16v(
        height / 2);
}

DemoBytes& vec3(DemoBytes& b, s32 x, s32 y, s32 z) {
    return b.u32v(static_cast<u32>(x)).u32v(static_cast<u32>(y)).u32v(static_cast<u32>(z));
}

// The graphics of the item rows: 0 the title's buttons, 1 a small square
// button, 2 a file button, 3 an answer.
enum Graphic : u32 { kButton, kSmall, kFile, kAnswer };

struct Item {
    u32 type;
    s32 x, y, dx, dy;
    Graphic graphic;
    u32 flags, cells, depth;
};

// The 24 items: the title's three buttons slide in from below (type 0), the
// drawing menu's four slide in from the sides (type 2), the toy's item grows
// (type 6), the options page's six and the back button stand (type 7), the
// file select's eight fade (type 3) and the two answers are asked for by the
// message window (type 5).
constexpr Item kItems[24] = {
    {0, 128, 112, 0, 120, kButton, 0, 1, 0},  {0, 72, 156, 0, 80, kButton, 0, 1, 0},
    {0, 184, 156, 0, 80, kButton, 0, 1, 0},   {2, 56, 48, -120, 0, kSmall, 0, 1, 0},
    {2, 200, 48, 120, 0, kSmall, 0, 1, 0},    {2, 56, 144, -120, 0, kSmall, 0, 1, 0},
    {2, 200, 144, 120, 0, kSmall, 0, 1, 0},   {6, 128, 96, 0, 0, kButton, 2, 1, 1},
    {7, 220, 172, 0, 0, kSmall, 0, 1, 0},     {7, 40, 40, 0, 0, kSmall, 0, 2, 0},
    {7, 136, 40, 0, 0, kSmall, 0, 1, 0},      {7, 216, 40, 0, 0, kSmall, 0, 1, 0},
    {7, 56, 88, 0, 0, kSmall, 0, 2, 0},       {7, 56, 88, 0, 0, kSmall, 0, 2, 0},
    {3, 128, 40, 0, 0, kFile, 0, 1, 0},       {3, 128, 88, 0, 0, kFile, 0, 1, 0},
    {3, 128, 136, 0, 0, kFile, 0, 1, 0},      {3, 48, 172, 0, 0, kSmall, 0, 1, 0},
    {3, 128, 172, 0, 0, kSmall, 0, 1, 0},     {3, 208, 172, 0, 0, kSmall, 0, 1, 0},
    {3, 24, 20, 0, 0, kSmall, 0, 1, 0},       {3, 232, 20, 0, 0, kSmall, 0, 1, 0},
    {5, 88, 140, 0, 0, kAnswer, 0, 1, 0},     {5, 168, 140, 0, 0, kAnswer, 0, 1, 0},
};

void items(DemoSet& set) {
    DemoBytes layouts, rows;
    for (const Item& i : kItems) {
        layout(layouts, i.type, i.x, i.y, i.dx, i.dy);
        rows.u32v(i.graphic).u8v(i.flags).u8v(i.cells).u16v(0).u32v(i.depth);
    }
    set.table("title.items.layouts", layouts);
    set.table("title.items.rows", rows);
    DemoBytes graphics;
    graphic(graphics, 96, 32, 0, 0);
    graphic(graphics, 32, 32, 96, 0);
    graphic(graphics, 160, 40, 0, 32);
    graphic(graphics, 48, 24, 160, 32);
    set.table("title.items.graphics", graphics);
    // The buttons' depth, and the toy item's a little nearer.
    set.table("title.items.depths", DemoBytes().u32v(static_cast<u32>(-64 * 4096)).u32v(static_cast<u32>(-60 * 4096)));
    // Message language 5: the title's buttons stand a little lower, items 1
    // and 2 72 pixels wide.
    DemoBytes lang5_layouts, lang5_graphics;
    for (u32 k = 0; k < 3; ++k) layout(lang5_layouts, 0, kItems[k].x, kItems[k].y + 4, kItems[k].dx, kItems[k].dy);
    set.table("title.items.layouts_lang5", lang5_layouts);
    graphic(lang5_graphics, 96, 32, 0, 64);
    graphic(lang5_graphics, 72, 32, 96, 64);
    graphic(lang5_graphics, 72, 32, 168, 64);
    set.table("title.items.graphics_lang5", lang5_graphics);
    // Item 8 in message languages 3 and 4: the back button's own captions.
    DemoBytes item8;
    graphic(item8, 40, 32, 128, 0);
    graphic(item8, 40, 32, 168, 0);
    set.table("title.items.graphics_item8", item8);
}

// The title's 2D art. Characters (4-bit): tile 0 is clear, tiles 1-15 are
// solid in their own colour, tile 16 is a frame of colour 1 around a clear
// middle, and every tile from 17 on is clear. The 8-bit set (the sub
// screen's logo layer reads its characters so): tile 0 clear, tile t of 1-15
// solid in colour 16 t + 1. Palettes: row r colour c is a hue of its own,
// bright on even rows and darker on odd ones.
std::vector<u8> title_char_tiles(u8 rows, bool eight_bit) {
    std::vector<u8> d = title_files::chars_chunk(32, rows, eight_bit);
    std::fill(d.begin() + 12, d.end(), u8{0});
    const u32 tile_bytes = eight_bit ? 64 : 32;
    for (u32 tile = 1; tile < 16; ++tile)
        std::fill_n(d.begin() + 12 + tile_bytes * tile, tile_bytes,
                    static_cast<u8>(eight_bit ? 16 * tile + 1 : tile | tile << 4));
    if (!eight_bit)
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; ++x)
                if (x == 0 || y == 0 || x == 7 || y == 7) d[12 + 32 * 16 + 4 * y + x / 2] |= static_cast<u8>(1u << (4 * (x & 1)));
    return d;
}
// The same characters with no header: what the title copies straight into
// character memory.
std::vector<u8> raw_char_tiles(u8 rows) {
    const std::vector<u8> d = title_char_tiles(rows, false);
    return std::vector<u8>(d.begin() + 12, d.end());
}
std::vector<u8> title_palette() {
    std::vector<u8> d = title_files::palette_chunk(16, 16);
    for (u32 r = 0; r < 16; ++r)
        for (u32 c = 0; c < 16; ++c) {
            const u32 level = r % 2 ? 16 : 31;
            const u32 red = c & 1 ? level : level * (c % 5) / 4, green = c & 2 ? level : level * (c % 3) / 2;
            const u32 blue = c & 4 ? level : level * ((c + r) % 4) / 3;
            title_files::put16(d, 8 + 2 * (16 * r + c), red | green << 5 | blue << 10);
        }
    return d;
}
// Background screen k (file slot 24 + k): clear but for a block of tile
// 1 + k in palette row k, 6 tiles high at its own height and width.
std::vector<u8> title_screen(u32 k) {
    std::vector<u8> d = title_files::map_chunk(32, 24);
    for (u32 i = 0; i < 32 * 24; ++i) title_files::put16(d, 16 + 2 * i, 0);
    const u32 top = 2 + 2 * k, left = 2 + 3 * k, width = 8 + (k % 3) * 4;
    for (u32 y = top; y < top + 6 && y < 24; ++y)
        for (u32 x = left; x < left + width && x < 32; ++x) title_files::put16(d, 16 + 2 * (32 * y + x), (k << 12) | (1 + k));
    return d;
}

// The file cache's slots, each given a file of the kind the slot is read as
// (named by the handle the demo gives it): models (1-3, the panel file 22
// with its eleven panels, 32-36), joint animations (4-15), pattern
// animations (16-21), the particle set (23), the background screens of
// layer nodes 1-4 (25-28), the sprite set's palette file (24) and character
// files (29-31), the compressed raw characters (38-41 and 44) and raw
// palettes (43 and 45) that the title copies into video memory as they are.
// The font (37) and the sprite animations (42) have no file: those slots name
// none.
void files_and_faces(DemoSet& set) {
    auto file = [&](u32 slot, const std::vector<u8>& bytes) {
        const std::string path = "demo/title/slot" + std::to_string(slot) + ".bin";
        set.file(path, bytes);
        return path;
    };
    // 512 tiles of 16 colours (256 for slot 44; the sprite set's first
    // character file 8-bit), 16 rows of 16 colours.
    const std::vector<u8> palette = title_palette();
    const std::vector<u8> packed_chars = lz77_compress(raw_char_tiles(16));
    const std::vector<u8> packed_half_chars = lz77_compress(raw_char_tiles(8));
    DemoBytes slots;
    for (u32 slot = 0; slot < 46; ++slot) {
        std::vector<u8> bytes;
        if ((slot >= 1 && slot <= 3) || (slot >= 32 && slot <= 36)) bytes = synthetic_model::bmd();
        else if (slot == 22) bytes = synthetic_model::bmd_with_textures(11);
        else if (slot >= 4 && slot <= 15) bytes = synthetic_model::bca(8, 0x200, 0, 0x40);
        else if (slot >= 16 && slot <= 21) bytes = synthetic_model::btp();
        else if (slot == 23) bytes = particle_fixture::archive({particle_fixture::EffectSpec{}});
        else if (slot == 24) bytes = title_files::file2d({palette});
        else if (slot >= 25 && slot <= 28) bytes = title_files::file2d({title_screen(slot - 24)});
        else if (slot >= 29 && slot <= 31) bytes = title_files::file2d({title_char_tiles(16, slot == 29)});
        else if (slot >= 38 && slot <= 41) bytes = packed_chars;
        else if (slot == 44) bytes = packed_half_chars;
        else if (slot == 43 || slot == 45) bytes.assign(palette.begin() + 8, palette.end());
        if (bytes.empty())
            slots.u16v(0);
        else
            slots.handle(file(slot, bytes));
    }
    set.table("title.files.slot_ids", slots);
    // Two faces on model slots 1 and 2; looks 0-2 on joint slots 4-12, the
    // faces' patterns on slots 16-21, no texture-transform animation.
    set.table("title.faces.model_slots", halfwords({0, 1, 2}));
    set.table("title.faces.joint_slots", halfwords({4, 5, 6, 7, 8, 9, 10, 11, 12}));
    set.table("title.faces.pattern_slots", halfwords({16, 17, 18, 19, 20, 21}));
    set.table("title.faces.srt_anims", DemoBytes().zeros(4 * 9));
    // Entry 2 + kind + 2 x variant: the two figures' three variants.
    set.table("title.figure.anim_slots", halfwords({0, 0, 5, 6, 7, 8, 9, 10}));
}

void screens(DemoSet& set) {
    // The lit options bar takes palette 1, the others palette 0.
    set.table("title.options.bar_palettes", DemoBytes().u8v(1).u8v(0));
    // The face billboards rise from below and drop from above to the centre.
    set.table("title.face.billboard_moves", halfwords({128, 140, 128, 52, 128, 96, 128, 96}));
    // Toon tables 0-5: a ramp from a shade of each table's tint up to white.
    static constexpr u32 kTints[6][3] = {{8, 8, 10}, {10, 8, 8}, {6, 6, 6}, {8, 10, 8}, {4, 4, 8}, {12, 10, 6}};
    DemoBytes toons;
    for (const auto& tint : kTints)
        for (u32 c = 0; c < 32; ++c) {
            const auto channel = [&](u32 base) { return base + (31 - base) * c / 31; };
            toons.u16v(channel(tint[0]) | channel(tint[1]) << 5 | channel(tint[2]) << 10);
        }
    set.table("title.display.toon_tables", toons);
    DemoBytes targets, second, light;
    vec3(targets, -4096, -4096, -4096);
    vec3(targets, 0, -4096, -4096);
    vec3(targets, 4096, -4096, -2048);
    set.table("title.display.light_targets", targets);
    set.table("title.display.light1_target", vec3(second, 4096, 2048, -4096));
    set.table("title.light.default_target", vec3(light, 0, 0, -4096));
}

// The nine page sprites: the title's logo (with its copy 232 pixels on),
// its caption with the ten faces, and the captions of the drawing menu and
// the file select; sprite 7 is the options page's highlight marker.
void sprite_set(DemoSet& set) {
    struct Sprite {
        u32 type;
        s32 x, y;
        u32 chars, cells, attr0, attr1;
    };
    static constexpr Sprite kSprites[9] = {
        {1, 12, 8, 0, 1, 0x0000, 0x8000},   {1, 96, 4, 1, 10, 0x4000, 0xC000}, {1, 128, 176, 0, 1, 0x4000, 0x4000},
        {1, 8, 176, 2, 1, 0x0000, 0x4000},  {1, 232, 176, 2, 1, 0x0000, 0x4000}, {5, 128, 8, 3, 1, 0x4000, 0x8000},
        {5, 128, 184, 3, 1, 0x4000, 0x4000}, {5, 16, 40, 2, 1, 0x0000, 0x4000},  {5, 240, 184, 3, 1, 0x0000, 0x4000},
    };
    // Each sprite's cells take their characters in 16-tile steps, one step
    // after the other: a row of the common module the sprite's word points at.
    DemoBytes sprites;
    for (const Sprite& s : kSprites) {
        layout(sprites, s.type, s.x, s.y, 0, -40);
        DemoBytes cells;
        for (u32 c = 0; c < s.cells; ++c) cells.u8v(c);
        sprites.u8v(s.chars).u8v(s.cells).ptr(set.common(cells)).u16v(s.attr0).u16v(s.attr1);
    }
    set.common_table("title.sprite_set.page_sprites", sprites);
    // Layer nodes: priorities 0-3 and character base 0; nodes 1-4 show a
    // screen file each, and nodes 0 and 5-7, whose widgets bring maps of their
    // own or none, name none.
    DemoBytes nodes;
    for (u32 k = 0; k < 8; ++k) nodes.u16v(k >= 1 && k <= 4 ? 24 + k : 0).u8v(k % 4).u8v(0);
    set.table("title.sprite_set.layer_nodes", nodes);
    set.table("title.sprite_set.char_slots", halfwords({29, 30, 31, 30}));
    set.table("title.sprite_set.char_bases", halfwords({0, 256, 512, 768}));
    set.table("title.sprite_set.palette_slots", halfwords({24, 24, 37, 37, 37, 37}));
    // No sprite animations (slot 42 names no file).
    set.table("title.sprite_set.anim_slots", halfwords({42, 42, 42, 42, 42, 42}));
}

// Message numbers 0-12: ids from 8040 on; the short notices (3, 4, 5, 10 and
// 11) close on their own after a second and a half, the rest wait.
void window(DemoSet& set) {
    DemoBytes ids, times, rows;
    for (u32 n = 0; n < 13; ++n) {
        ids.u16v(8040 + n);
        const bool notice = n == 3 || n == 4 || n == 5 || n == 10 || n == 11;
        times.u16v(notice ? 90 : 0);
        // The first text row: the notices' single line lower, the questions'
        // two lines higher, the same in every language.
        for (u32 language = 0; language < 6; ++language) rows.u8v(notice ? 10 : n == 9 || n == 12 ? 8 : 9);
    }
    set.table("title.window.ids", ids);
    set.table("title.window.close_times", times);
    set.table("title.window.rows", rows);
}

void text(DemoSet& set) {
    // Glyph widths: 7 pixels, the space 4 and the narrow strokes (1, I, l) 4.
    DemoBytes widths;
    for (u32 c = 0; c < 256; ++c) widths.u8v(c == 0 || c == 32 || c == 49 || c == 73 || c == 108 ? 4 : 7);
    set.table("title.text.widths", widths);
    // The pixels a glyph row leaves in its first tile: those before the pen.
    DemoBytes masks;
    for (u32 o = 0; o < 8; ++o) masks.u32v(o == 0 ? 0 : (1u << (4 * o)) - 1);
    set.table("title.text.masks", masks);
    DemoBytes patterns;
    for (u32 c = 0; c < 16; ++c) patterns.u32v(0x11111111u * c);
    set.table("title.text.colour_patterns", patterns);
    DemoBytes digits;
    for (u32 d = 0; d < 10; ++d) digits.u8v(48 + d);
    set.table("title.text.digit_glyphs", digits);
    set.table("title.text.file_letters", DemoBytes().u8v(65).u8v(66).u8v(67));
    // Colours 251-255: white, black, grey, red and blue.
    set.table("title.text.colours", halfwords({0x7FFF, 0x0000, 0x4210, 0x001F, 0x7C00}));
    set.table("title.text.sound_messages", halfwords({8020, 8021, 8022, 8023}));
    // Ids 0-399 are messages 0-399; ids from 8000 on follow them.
    set.table("title.text.message_ranges", halfwords({0, 400, 0, 7600, 8000, 400}));
}

// The file select's elastic sheet: a soft sheet resting 8 units back, two
// materials (the back one on panel 0, the front one on panel 1), drawn 16
// units in front of the camera's target; slow waves, and eight riders on
// short chains.
void sheet(DemoSet& set) {
    constexpr u32 U = 4096;
    set.table("title.sheet.params", DemoBytes().u32v(U).u32v(0x400).u32v(0x80).u32v(0x100).u32v(0x2000).u32v(
                                        static_cast<u32>(-8 * static_cast<s32>(U))));
    DemoBytes entries;
    for (u32 m = 0; m < 2; ++m) {
        entries.u32v(0).u16v(m ? 0x7FFF : 0x6318).u16v(m ? 0x4800 : 0x4210).u32v(m ? 24 : 31);
        entries.zeros(40);
    }
    vec3(entries, 0, 0, static_cast<s32>(-16 * U)).zeros(40);
    set.table("title.sheet.entries", entries);
    set.table("title.sheet.material_panels", DemoBytes().u8v(0).u8v(1));
    // Phase speed and spread, amplitude, delay, push and pause chances (per mille).
    set.table("title.sheet.waves",
              DemoBytes().u32v(0x400).u32v(0x4000).u32v(0x200).u16v(10).u16v(900).u16v(100).u16v(0));
    DemoBytes riders;
    for (u32 i = 0; i < 8; ++i)
        riders.u32v(4).u32v(U).u32v(0x400).u32v(0x100).u32v(2 * U).u32v(U).u32v(0x400).u32v(0x100).zeros(8).u16v(
            0x800).u16v(0x800).u16v(0x800).u16v(0x800);
    set.table("title.sheet.riders", riders);
    // Three markers along the top of the sheet.
    set.table("title.sheet_markers.x", halfwords({64, 128, 192}));
    set.table("title.sheet_markers.y", halfwords({24, 24, 24}));
    set.table("title.sheet_markers.width", halfwords({16, 16, 16}));
    set.table("title.sheet_markers.height", halfwords({16, 16, 16}));
    set.table("title.sheet_markers.cells", DemoBytes().u32v(1).u32v(2).u32v(3));
}

void others(DemoSet& set) {
    // The sound bank's sounds are the sequence archive's entries in order.
    DemoBytes sounds;
    for (u32 i = 0; i < 57; ++i) sounds.u32v(i);
    set.table("title.sound.sequences", sounds);
    // Groups 0-5: panel, texture x and y, size, extra size, anchor.
    DemoBytes looks;
    static constexpr s32 kLooks[6][9] = {
        {2, 0, 0, 16, 16, 0, 0, 0, 0},    {6, 32, 8, 24, 12, 4, 2, -3, 5},  {8, 64, 0, 20, 20, 0, 8, 1, -1},
        {8, 96, 16, 32, 16, 2, 0, 0, 10}, {2, 8, 120, 12, 30, 6, 6, -7, 0}, {6, 200, 40, 18, 18, 1, 1, 4, 4},
    };
    for (const auto& row : kLooks)
        for (s32 v : row) looks.u16v(static_cast<u32>(v) & 0xFFFF);
    set.table("title.focus.looks", looks);
    // Eight particle markers of one cell each.
    DemoBytes markers;
    markers.u32v(8);
    for (u32 i = 0; i < 8; ++i) markers.u32v(1);
    set.table("title.markers.template", markers);
    // The markers' cell animation and the arrow's two, rows of the common
    // module: two frames of one 16 x 16 cell each, eight ticks a frame.
    auto cell_anim = [&](u32 tile, s32 x, s32 y) {
        DemoBytes frames;
        for (u32 f = 0; f < 2; ++f) {
            const std::string entries = set.common(halfwords({0x00F8, 0x41F8, tile + 4 * f}));
            frames.ptr(set.common(DemoBytes().ptr(entries).u32v(1)));
        }
        return DemoBytes()
            .ptr(set.common(frames))
            .ptr(set.common(halfwords({8, 8})))
            .u16v(static_cast<u32>(x) & 0xFFFF)
            .u16v(static_cast<u32>(y) & 0xFFFF)
            .u32v(2);
    };
    set.common_table("title.markers.cell_anim", cell_anim(0x60, 0, 0));
    set.common_table("title.markers.arrow_anims", cell_anim(0x68, -8, 0).append(cell_anim(0x70, 8, 0)));
    set.table("title.markers.face_offsets", halfwords({static_cast<u32>(-12) & 0xFFFF, static_cast<u32>(-16) & 0xFFFF}));
    // Entry 3f + g copies file f to file g.
    set.table("title.file_select.copy_commands", DemoBytes().u8v(0).u8v(11).u8v(12).u8v(13).u8v(0).u8v(14).u8v(15).u8v(16).u8v(0));
    set.table("title.digit_widths", DemoBytes().u8v(7).u8v(5).u8v(7).u8v(7).u8v(7).u8v(7).u8v(7).u8v(7).u8v(7).u8v(7));
}

}  // namespace

void demo_tables_title(DemoSet& set) {
    items(set);
    files_and_faces(set);
    screens(set);
    sprite_set(set);
    window(set);
    sheet(set);
    text(set);
    others(set);
}
