// The printer's direct blits and the layouts built on them: centred lines of
// the sub screen, the main screen's sub text line, the name rows, whole
// messages into a map and the versus entry screens' layouts.
#include <cstdio>
#include <cstring>

#include "src/hud/hud_words.h"
#include "src/message/text_box_printer.h"
#include "src/message/text_box_printer_memory.h"
#include "src/message/text_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"

namespace {

// A map is 32 x 32 two-byte entries, so 0x800 bytes give 1024 entries and one map row is 32
// indices.
constexpr u32 kClearBytes = 0x2000, kMapBytes = 0x800, kMapEntries = kMapBytes / 2;
// Each blank tile is the last one of its clear: from tile 512 (+ 0x4000), 0x2000 bytes are 256
// tiles, ending at 767, and 0x3000 bytes are 384 tiles, ending at 895. Changing a clear size means
// changing its blank tile too.
constexpr u16 kBlankTile = 767, kBoxBlankTile = 895;
// Both where the glyph sheet starts in the main BG3 characters and the largest size it is read at:
// 256 glyphs of four 32-byte tiles.
constexpr u32 kSheetOffset = 0x8000;
// The tiles a whole message may fill from + 0x4000 (the box's clear).
constexpr u32 kBoxTextBytes = 0x3000;

PrinterWords& words() { return printer_words(); }

void zero(u32 base, u32 offset, u32 bytes) {
    const PrinterMemory m = printer_memory(base, offset);
    // A clear that would run past the end of the background view is cut to the room left; an
    // address outside the views clears nothing.
    if (m.data) std::memset(m.data, 0, bytes < m.room ? bytes : m.room);
}

// A map entry of a 2 KiB map (entries past it are not written).
void put_entry(u32 map, u32 index, u16 value) {
    if (index >= kMapEntries) return;
    const PrinterMemory m = printer_memory(map, index * 2);
    if (m.data && m.room >= 2) std::memcpy(m.data, &value, 2);
}

void fill_map(u32 map, u16 tile) {
    for (u32 i = 0; i < kMapEntries; ++i) put_entry(map, i, tile);
}

// The entry screens' clear: 8 KiB of sub BG0 characters from + 0x4000, the
// sub BG0 map blank.
void clear_sub() {
    zero(G2S::GetBG0CharPtr(), 0x4000, kClearBytes);
    fill_map(G2S::GetBG0ScrPtr(), kBlankTile);
    // Both counters go back with the clear, so the next sub line starts at tile 512 of sub BG0 and
    // the next main line at tile 640 of main BG2. The BG2 characters are not cleared here;
    // PrintSubLine clears the tiles it takes.
    words().subTileBase = 0;
    words().lineTileBase = 0;
}

// One pixel into a 4-bit tile block laid out as an upper row of `tiles`
// tiles and a lower row after it.
void put_pixel(const PrinterMemory& m, u32 tiles, u32 x, u32 y, u8 colour) {
    // Pixels outside the block are dropped, so a glyph that crosses the right edge is clipped and
    // does not wrap into the lower row.
    if (x >= tiles * 8 || y >= 16) return;
    const u32 tile = (y < 8 ? 0 : tiles) + x / 8;
    // With 12 tiles, pixel (13, 9) is in tile 12 + 1 = 13, at byte 13 * 32 + 1 * 4 + 5 / 2 = 422.
    const u64 at = u64(tile) * 32 + (y & 7) * 4 + (x & 7) / 2;
    if (!m.data || at >= m.room) return;
    u8& b = m.data[at];
    // A byte holds two pixels, the left one in the low four bits; the other half is kept because
    // neighbouring glyphs can share the byte.
    b = (x & 1) ? static_cast<u8>((b & 0x0F) | (colour << 4)) : static_cast<u8>((b & 0xF0) | colour);
}

// The block a blit target writes: target 1 main BG2 characters at tile 640 +
// the line tile base, 0 sub BG0 characters at tile 512 + the sub tile base,
// other main BG3 characters at 512 + the sub tile base.
PrinterMemory blit_block(int target) {
    // The tile numbers agree with the byte offsets the callers clear: 640 * 32 = 0x5000 and 512 *
    // 32 = 0x4000. The two have to be changed together.
    const PrinterWords& g = words();
    if (target == 1) return printer_memory(G2::GetBG2CharPtr(), (640u + g.lineTileBase) * 32u);
    if (target == 0) return printer_memory(G2S::GetBG0CharPtr(), (512u + g.subTileBase) * 32u);
    return printer_memory(G2::GetBG3CharPtr(), (512u + g.subTileBase) * 32u);
}

// Blits glyph names of the current name record from x on; the next x.
u32 blit_name(int target, u32 x, const u8* sheet) {
    u8 glyphs[kNameChars];
    const u32 n = TextBox::NameToGlyphs(-1, glyphs);
    const u8* wide = printer_tables().wide;
    for (u32 i = 0; i < n; ++i) {
        TextBox::BlitGlyph(target, glyphs[i], x, sheet);
        // The pen moves by the glyph's width and wraps at 256 like the byte-sized x. Without a
        // width table it stays put and the glyphs land on top of each other.
        x = (x + (wide ? wide[glyphs[i]] : 0)) & 0xFF;
    }
    return x;
}

// Two map rows of `tiles` entries at `at` (the second row 32 entries lower),
// numbered from `first`, the second from first + tiles.
void map_rows(u32 map, u32 at, u32 tiles, u32 first) {
    // This is the numbering put_pixel draws in: 12 tiles from 512 give 512 to 523 above and 524 to
    // 535 below, so `tiles` must equal the blitTiles the line was drawn with.
    for (u32 i = 0; i < tiles; ++i) {
        put_entry(map, at + i, static_cast<u16>(first + i));
        put_entry(map, at + 32 + i, static_cast<u16>(first + tiles + i));
    }
}

// The current line blitted onto the main engine's sub text line and shown at
// a main BG2 map entry.
void sub_line_at(u32 message, u32 entry) {
    TextBox::SetMessage(message);
    // Read before PrintSubLine, which moves lineTileBase past the tiles it has just used.
    const u32 first = 640u + words().lineTileBase;
    const u32 tiles = TextBox::PrintSubLine();
    map_rows(G2::GetBG2ScrPtr(), entry, tiles, first);
}

void message_at(u32 message, u32 offset, u32 width) {
    TextBox::SetMessage(message);
    TextBox::ResetState();
    // Sends PrintMessage to the sub screen's BG0 instead of the main BG3; it is not put back here.
    words().subTarget = 1;
    TextBox::PrintMessage(offset, width);
}

void centred_at(u32 message, u32 column, u32 width) {
    TextBox::SetMessage(message);
    TextBox::ResetState();
    TextBox::PrintCentred(column, width);
}

}  // namespace

PrinterMemory printer_memory(u32 base, u32 offset) {
    // The background views of both engines' video memory.
    struct Range {
        u32 begin, end;
    };
    // 512 KiB of background memory for the main engine and 128 KiB for the sub engine. The address
    // is used directly as a pointer, and the room returned runs to the end of the range.
    static constexpr Range kBackgrounds[] = {{0x06000000, 0x06080000}, {0x06200000, 0x06220000}};
    if (!base) return {};
    // Summed in 64 bits so that a large offset cannot wrap round into a valid range.
    const u64 a = u64(base) + offset;
    for (const Range& r : kBackgrounds)
        if (a >= r.begin && a < r.end)
            return {reinterpret_cast<u8*>(static_cast<std::uintptr_t>(a)), static_cast<u32>(r.end - a)};
    return {};
}

// Sources 0 and 1 read font copies at the start of a layer's characters, 2 the font from
// text_font, and any other value the 16 x 16 sheet. The size is cut to the memory there is, and
// data can be null, so callers check it.
PrinterFont printer_font(int source) {
    switch (source) {
        case 0: {
            const PrinterMemory m = printer_memory(G2::GetBG3CharPtr(), 0);
            return {m.data, m.room < kFontCopyBytes ? m.room : kFontCopyBytes};
        }
        case 1: {
            const PrinterMemory m = printer_memory(G2S::GetBG1CharPtr(), 0);
            return {m.data, m.room < kFontCopyBytes ? m.room : kFontCopyBytes};
        }
        case 2: {
            const u8* font = text_font(2);
            return {font, font ? kTextFontBytes : 0};
        }
        default: {
            const PrinterMemory m = printer_memory(G2::GetBG3CharPtr(), kSheetOffset);
            return {m.data, m.room < kSheetOffset ? m.room : kSheetOffset};
        }
    }
}

namespace TextBox {

// The 16 x 16 sheet holds glyph g's four tiles at tile (g / 16) x 64 +
// (g mod 16) x 2, the next tile and both 32 tiles further.
void BlitGlyph(int target, u32 glyph, u32 x, const u8* font) {
    const PrinterMemory m = blit_block(target);
    const PrinterFont sheet = printer_font(3);
    if (!font || !m.data) return;
    // The sheet is bounded by the room it really has; another font passed in is taken to hold the
    // full 0x8000 bytes.
    const u32 size = font == sheet.data ? sheet.size : kSheetOffset;
    // Glyph 37 is row 2, column 5: tile 2 * 64 + 5 * 2 = 138, with 139 beside it and 170 and 171
    // below.
    const u32 tile = (glyph & 0xFF) / 16 * 64 + (glyph & 0xFF) % 16 * 2;
    const u32 tiles = words().blitTiles;
    for (u32 y = 0; y < 16; ++y)
        for (u32 c = 0; c < 16; ++c) {
            const u64 at = u64(tile + (y < 8 ? 0 : 32) + c / 8) * 32 + (y & 7) * 4 + (c & 7) / 2;
            if (at >= size) continue;
            const u8 v = (c & 1) ? font[at] >> 4 : font[at] & 0x0F;
            // Colour 0 is skipped, since cells are 16 pixels wide whatever the glyph's width and
            // would otherwise erase part of the glyph before them.
            if (v) put_pixel(m, tiles, x + c, y, v);
        }
}

// Draws one line straight into the target's characters, walking local copies of the text offset
// and x that it does not write back. The caller sets g.x and blitTiles and clears the tiles first.
u32 BlitLine(int target) {
    PrinterWords& g = words();
    const PrinterFont sheet = printer_font(3);
    const PrinterTables t = printer_tables();
    // The bank through the printer's own check.
    const PrinterBankView b = [] {
        const PrinterTables tt = printer_tables();
        // Language numbers from 5 up use bank 4, and a bank that fails the check becomes an empty
        // view, which ends the call below.
        const u32 set = printer_words().language < 5 ? printer_words().language : 4;
        PrinterBankView v;
        if (!printer_bank_check(tt.banks[set], tt.bankSizes[set], &v)) return PrinterBankView{};
        return v;
    }();
    if (g.message < 0 || !b.data) return 0;
    u32 x = g.x;
    for (u32 p = g.text; p < b.size;) {
        const u8 c = b.data[p];
        if (c == kPrinterEndOfLine || c == kPrinterEndOfMessage) break;
        if (c == kPrinterCommand) {
            // The length byte counts the whole sequence, header included. Below 3 it could not
            // cover its own header, and 0 would leave p in place forever; a length past the end of
            // the bank also stops the line.
            if (b.size - p < 3 || b.data[p + 1] < 3 || b.data[p + 1] > b.size - p) break;
            const u8 len = b.data[p + 1];
            g.lastCommand = b.data[p + 2];
            // The sequence with code 1 and arguments 0, 1 puts the current name into the line. The
            // length test comes before the two argument reads so that they stay inside the
            // sequence.
            if (b.data[p + 2] == 1 && len >= 5 && b.data[p + 3] == 0 && b.data[p + 4] == 1)
                x = blit_name(target, x, sheet.data);
            p += len;
            continue;
        }
        BlitGlyph(target, c, x, sheet.data);
        x = (x + (t.wide ? t.wide[c] : 0)) & 0xFF;
        ++p;
    }
    return 0;
}

// Each pass measures a line, places it, clears its tiles, points the map at them, then lays it out
// and flushes it. `width` is in pixels and `map_offset` in map entries; the result is the entry
// where a following line would go.
u32 PrintMessage(u32 map_offset, u32 width) {
    PrinterWords& g = words();
    const u32 chars = g.subTarget ? G2S::GetBG0CharPtr() : G2::GetBG3CharPtr();
    const u32 map = g.subTarget ? G2S::GetBG0ScrPtr() : G2::GetBG3ScrPtr();
    const bool left = g.message == 19 || g.message == 21;
    // The pass limit keeps a message that never reaches an end state from looping forever.
    for (int n = 0; n < 256 && g.message >= 0; ++n) {
        const u32 w = measure_line_width(0, nullptr);
        u32 tiles;
        if (left) {
            g.x = 12;
            tiles = (w + 19) / 8;
        } else {
            // A 60-pixel line in a width of 104 starts at 22 and gets 13 tile columns. A line
            // wider than the box starts at 0.
            g.x = static_cast<u8>(w < width ? (width - w) / 2 : 0);
            tiles = width / 8;
        }
        if (tiles > 64) tiles = 64;
        // tileBase counts columns of two tiles, 64 bytes each, so the text has room for 192. At 13
        // columns a line, 14 lines use 182 and a fifteenth would need 195, so printing stops
        // there.
        if ((g.tileBase + tiles) * 64u > kBoxTextBytes) {
            std::fprintf(stderr, "[textbox] message %d: its lines run past the text's %u bytes of tiles; the rest is not printed\n",
                         g.message, kBoxTextBytes);
            break;
        }
        zero(chars, 0x4000u + g.tileBase * 64u, tiles * 64u);
        map_rows(map, map_offset, tiles, 512u + 2u * g.tileBase);
        LayoutLine();
        // Copied before FlushLine, so the tests below see how the layout ended whatever the flush
        // does to the state.
        const u8 state = g.state;
        if (state == kPrinterLineEnded || state == kPrinterPageEnded || g.glyphCount) {
            g.flushed = 0;
            FlushLine(tiles);
            g.flushed = 1;
            // Only a line that was flushed keeps its tiles; after an empty one the next line uses
            // the same tiles again.
            g.tileBase = static_cast<u16>(g.tileBase + tiles);
        }
        // A text line is two map rows of 32 entries, and a line without glyphs still takes its
        // space.
        map_offset += 64;
        if (state == kPrinterEmptyEnd || state == kPrinterFinished || (state >= kPrinterChoice1 && state <= kPrinterChoice2))
            break;
    }
    return map_offset;
}

// Here `width` is in tiles, and the result counts the tiles used in both rows.
u32 PrintCentred(u32 map_column, u32 width) {
    PrinterWords& g = words();
    const u32 w = measure_line_width(1, nullptr);
    // The pixel part of the centred left edge; the whole tiles go into `start`. For a width of 32
    // and a line of 50, the edge is 128 - 25 = 103: shift 7 here and start column 12, as 12 * 8 +
    // 7 = 103.
    const u32 shift = static_cast<u32>(-static_cast<s32>(w) / 2 + 4 * static_cast<s32>(width)) & 7;
    u32 tiles = (w + shift + 7) / 8;
    if (tiles > 32) tiles = 32;
    zero(G2S::GetBG0CharPtr(), 0x4000u + g.subTileBase * 32u, 2 * tiles * 32u);
    const u32 start = map_column + (width > tiles ? (width - tiles) / 2 : 0);
    map_rows(G2S::GetBG0ScrPtr(), start, tiles, 512u + g.subTileBase);
    g.x = static_cast<u8>(shift);
    g.blitTiles = static_cast<u8>(tiles);
    BlitLine(0);
    g.subTileBase = static_cast<u16>(g.subTileBase + 2 * tiles);
    return 2 * tiles;
}

// Draws the line but writes no map entries; the caller maps the tiles from the line tile base it
// read beforehand. The result is the columns in one row, not both rows as in PrintCentred.
u32 PrintSubLine() {
    PrinterWords& g = words();
    const u32 w = measure_line_width(1, nullptr);
    u32 tiles = (w + 7) / 8;
    if (tiles > 32) tiles = 32;
    g.x = 0;
    zero(G2::GetBG2CharPtr(), 0x5000u + g.lineTileBase * 32u, 2 * tiles * 32u);
    g.blitTiles = static_cast<u8>(tiles);
    BlitLine(1);
    g.lineTileBase = static_cast<u16>(g.lineTileBase + 2 * tiles);
    return tiles;
}

void DrawNameLine(u32 map_offset, u32 width, u32 name) {
    PrinterWords& g = words();
    g.nameIndex = static_cast<u8>(name);
    // 0x800 bytes are 64 tiles, two rows of the 32-column maximum below.
    zero(G2S::GetBG0CharPtr(), 0x4000u + g.subTileBase * 32u, 0x800);
    u8 glyphs[kNameChars];
    g.x = 0;
    g.glyphCount = 0;
    // This pass only measures: g.x starts at 0 and is read back as the name's width, and blit_name
    // then draws it centred.
    NameToGlyphs(1, glyphs);
    const u32 w = g.x;
    u32 tiles = width / 8;
    if (tiles > 32) tiles = 32;
    const u32 x = w < width ? (width - w) / 2 : 0;
    g.blitTiles = static_cast<u8>(tiles);
    blit_name(0, x, printer_font(3).data);
    // The rows name the tiles the glyphs went to, from the tile base on, and
    // the lines printed after it go on past them.
    map_rows(G2S::GetBG0ScrPtr(), map_offset, tiles, 512u + g.subTileBase);
    g.subTileBase = static_cast<u16>(g.subTileBase + 2 * tiles);
}

// Entry 207 is row 6, column 15, and 104 pixels are 13 columns. Nothing is cleared first, unlike
// in PrintWithCaptions.
void PrintAt(u32 message) { message_at(message, 207, 104); }

void PrintWithCaptions(u32 message) {
    clear_sub();
    message_at(message, 207, 104);
    // The two captions share row 12, at columns 15 and 23, each 5 columns wide; the centred line
    // below is on row 20.
    message_at(12, 399, 40);
    message_at(13, 407, 40);
    centred_at(8, 640, 32);
}

// Uses seven messages in a row, from `message` to `message` + 6. Those at + 1, + 3 and + 5 are sub
// screen blocks 14 columns wide, at column 9 of rows 5, 10 and 15.
void PrintBlocks(u32 message) {
    clear_sub();
    SetMessage(message);
    const u32 first = 640u + words().lineTileBase;
    const u32 tiles = PrintSubLine();
    map_rows(G2::GetBG2ScrPtr(), (32 - (tiles < 32 ? tiles : 32)) / 2, tiles, first);
    message_at(message + 1, 169, 112);
    sub_line_at(message + 2, 1072);
    message_at(message + 3, 329, 112);
    sub_line_at(message + 4, 2096);
    message_at(message + 5, 489, 112);
    centred_at(message + 6, 640, 32);
}

void PrintWithTwoCaptions(u32 message) {
    clear_sub();
    // The block covers columns 5 to 26 from row 8 on. The captions on row 20 are centred in
    // columns 5 to 14 and 17 to 26, which lines them up with its two edges.
    message_at(message, 261, 176);
    centred_at(15, 645, 10);
    centred_at(16, 657, 10);
}

void PrintWaitingRow() {
    clear_sub();
    centred_at(24, 640, 32);
    // Comes after the centred line and takes its tiles from the sub tile base that line moved on,
    // so the two do not share tiles.
    PrintPlayerRow(0, 0, false);
}

void PrintBox(u32 map_offset, u32 width, u32 message, s32 colour) {
    PrinterWords& g = words();
    // A negative colour keeps the current one; others are cut to the 16 values of a 4-bit pixel.
    if (colour >= 0) g.colour = static_cast<u8>(colour & 15);
    SetMessage(message);
    ResetState();
    // The same two messages PrintMessage sets from the left. They get the larger clear, and with
    // it the blank tile at that clear's end.
    const bool wide = message == 19 || message == 21;
    const u32 chars = g.subTarget ? G2S::GetBG0CharPtr() : G2::GetBG3CharPtr();
    const u32 map = g.subTarget ? G2S::GetBG0ScrPtr() : G2::GetBG3ScrPtr();
    zero(chars, 0x4000, wide ? 0x3000 : kClearBytes);
    fill_map(map, wide ? kBoxBlankTile : kBlankTile);
    PrintMessage(map_offset, width);
}

void ClearText(bool main) {
    if (main) {
        zero(G2::GetBG3CharPtr(), 0x4000, kClearBytes);
        fill_map(G2::GetBG3ScrPtr(), kBlankTile);
    } else {
        zero(G2S::GetBG0CharPtr(), 0x4000, kClearBytes);
        fill_map(G2S::GetBG0ScrPtr(), kBlankTile);
    }
    // Main BG3 and sub BG0 blits share this one counter, so it goes back whichever layer was
    // cleared. The line tile base of main BG2 is left alone.
    words().subTileBase = 0;
}

void PrintPlayerRow(u32 column, u32 name, bool main) {
    PrinterWords& g = words();
    constexpr u32 kRowTiles = 12;
    g.nameIndex = static_cast<u8>(name);
    const u32 first = 512u + g.subTileBase;
    zero(main ? G2::GetBG3CharPtr() : G2S::GetBG0CharPtr(), first * 32u, 2 * kRowTiles * 32u);
    u8 glyphs[kNameChars];
    g.x = 0;
    g.glyphCount = 0;
    NameToGlyphs(1, glyphs);
    const u32 w = g.x;
    g.blitTiles = kRowTiles;
    // The row is 96 pixels wide: a 40-pixel name starts at 28, and one of 96 or more starts at 0
    // and is clipped on the right.
    blit_name(main ? 2 : 0, w < kRowTiles * 8 ? (kRowTiles * 8 - w) / 2 : 0, printer_font(3).data);
    for (u32 i = 0; i < kRowTiles; ++i) {
        put_entry(main ? G2::GetBG3ScrPtr() : G2S::GetBG0ScrPtr(), column + i, static_cast<u16>(first + i));
        put_entry(main ? G2::GetBG3ScrPtr() : G2S::GetBG0ScrPtr(), column + 32 + i, static_cast<u16>(first + kRowTiles + i));
    }
    g.subTileBase = static_cast<u16>(g.subTileBase + 2 * kRowTiles);
}

void PrintEntryTitle(s32 message) {
    PrinterWords& g = words();
    hud_words().versusSuppress = 0;
    SetMessage(32);
    zero(G2::GetBG3CharPtr(), 0x4000, kClearBytes);
    fill_map(G2::GetBG3ScrPtr(), kBlankTile);
    // A negative message therefore only clears the layer, leaving message 32 current.
    if (message < 0) return;
    SetMessage(static_cast<u32>(message));
    ResetState();
    const u32 w = measure_line_width(0, nullptr);
    // Half of the 32-tile row is 128 pixels, a multiple of 8, so it drops out of the remainder. A
    // 50-pixel title gets x = 7 and 8 tiles from column 12, which puts its edge at pixel 103.
    const u32 x = static_cast<u32>(-static_cast<s32>(w) / 2) & 7;
    u32 tiles = (w + x + 7) / 8;
    if (tiles > 32) tiles = 32;
    map_rows(G2::GetBG3ScrPtr(), 32 + (32 - tiles) / 2, tiles, 512u);
    g.x = static_cast<u8>(x);
    g.paged = 1;
    g.colour = 4;
    g.subTarget = 0;
    LayoutLine();
    FlushLine(tiles);
    // Twice the columns up to g.x, rounded up, so later blits go on past the title: at g.x = 57,
    // 64 / 4 = 16 tiles, two rows of 8.
    g.subTileBase = static_cast<u16>(((g.x + 7u) / 4u) & ~1u);
}

}  // namespace TextBox
