// The text renderer: glyphs into background tiles, lines, numbers, file
// letters, the text colours and the options page.
#include "src/title/text.h"

#include <cstdio>
#include <cstring>

#include "hal/display/display_helpers.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/title/files2d.h"
#include "src/title/layers.h"
#include "src/title/title_screen_services.h"
#include "src/twod/twod_game.h"

namespace title {

namespace {

// Draws proportional glyphs into 4-bit tile memory through one shared pen. Setup must run first,
// as it supplies the font, the layers and the message file. Print and PrintMessage find the
// string's end, print_codes measures and places each line, and Glyph draws a code and moves the
// pen, so later calls continue where the last one stopped. The renderer's tables are looked up by
// name at each use, and drawing that needs a missing one is skipped. DrawRecords fills layer 2,
// from which ScrollRecords then copies the visible rows to layers 0 and 1.
struct TextState {
    P32<const u8> font;
    u32 font_bytes;
    u32 base_glyph;
    P32<u8> layers[Text::kLayers];
    Text::Pen pen;
    u32 reported;  // bit per cause
    u16 tile_sets[3][Text::kTileSetEntries];
};
VX_IMAGE_BAND_OBJECT(TextState, vornax_band_title_text, 4656);

// The renderer's tables from the game's data: the glyph width of each code
// (256), the pixel mask by pen offset (8 words), the colour pattern by colour
// index (16 words), the digit glyphs (10), the file letters (3), the five text
// colours, the message id of each sound-output choice (4) and the message
// range table (rows of a 16-bit range start, end and base, in order). Null
// fields are missing.
struct TextTables {
    const u8* widths;
    const u32* masks;
    const u32* colour_patterns;
    const u8* digit_glyphs;
    const u8* file_letters;
    const u16* colours;
    const u16* sound_messages;
    const u16* ranges;  // start, end, base per range
    u32 range_count;
};
// Three 16-bit fields without padding, so MessageIdToIndex can walk the rows as one flat array
// with row r at 3 * r.
struct MessageRange {
    u16 start, end, base;
};
TextTables text_tables() {
    const DataTable<const MessageRange> ranges = data_table<const MessageRange>("title.text.message_ranges");
    return {data_binding<const u8>("title.text.widths"),
            data_binding<const u32>("title.text.masks"),
            data_binding<const u32>("title.text.colour_patterns"),
            data_binding<const u8>("title.text.digit_glyphs"),
            data_binding<const u8>("title.text.file_letters"),
            data_binding<const u16>("title.text.colours"),
            data_binding<const u16>("title.text.sound_messages"),
            ranges.rows ? &ranges.rows->start : nullptr,
            ranges.count};
}
TextState& text() { return vornax_band_title_text; }

// The cause is a bit, so each cause prints one line until Setup clears the record.
void report_once(u32 cause, const char* what, u32 value) {
    if (text().reported & cause) return;
    text().reported |= cause;
    std::fprintf(stderr, "[title] text: %s (%u); not drawn\n", what, value);
}

// The narrow space has a fixed width whatever the table says. Without the table other codes
// measure 0 and the pen stays put.
u32 glyph_width(u8 code) {
    if (code == Text::kNarrowSpace) return 4;
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    return t && t->widths ? t->widths[code] : 0;
}

// Assembling by bytes works at any alignment and host byte order. The lowest four bits are the
// leftmost pixel, so a left shift moves pixels to the right.
u32 row32(const u8* p) { return static_cast<u32>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
void put32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8), p[2] = static_cast<u8>(v >> 16),
    p[3] = static_cast<u8>(v >> 24);
}

// The glyph's 16 rows into the layer at pixel x and tile row `row`, its set
// pixels in the colour.
void draw_bits(u32 layer, u8 code, s32 x, s32 row, u32 colour) {
    TextState& s = text();
    u8* tiles = layer < Text::kLayers ? s.layers[layer].get() : nullptr;
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    if (!tiles || !s.font || !t || !t->masks || !t->colour_patterns) return;
    const s32 rows = static_cast<s32>(layer == 2 ? Text::kRecordRows : Text::kLayerRows);
    // The glyph must fit whole: x reaches 248 at most. An unaligned x is then at most 247, so the
    // neighbour tile written below stays in the same tile row.
    if (x < 0 || x + 8 > 256 || row < 0 || row + 2 > rows) return;
    // Summed in 64 bits so that a large base glyph cannot wrap past the check against the font
    // size.
    const u64 at = (static_cast<u64>(s.base_glyph) + code) * Text::kGlyphBytes;
    if (at + Text::kGlyphBytes > s.font_bytes) {
        report_once(1, "a glyph lies past the end of the font", code);
        return;
    }
    const u8* glyph = s.font.get() + at;
    const u32 pattern = t->colour_patterns[colour & 15];
    const u32 offset = static_cast<u32>(x) % 8, shift = 4 * offset;
    // One mask serves both tiles: the pixels it keeps in the first are the ones replaced in the
    // next.
    const u32 keep = t->masks[offset];
    for (u32 r = 0; r < 16; ++r) {
        const u32 bits = row32(glyph + 4 * r);
        // Any nonzero font pixel becomes a full 0xF, so the font's own colours are dropped:
        // 0x00000120 turns into 0x00000FF0 before the pattern is applied.
        u32 set = 0;
        for (u32 k = 0; k < 8; ++k)
            if ((bits >> (4 * k)) & 0xF) set |= 0xFu << (4 * k);
        const u32 value = set & pattern;
        const u32 y = static_cast<u32>(row) * 8 + r;
        // Tiles are 32 bytes, 32 to a row, with 4 bytes per pixel line. For x 13, row 2 and r 9, y
        // is 25: tile 3 * 32 + 1 = 97, byte 97 * 32 + 4 = 3108.
        u8* tile = tiles + ((y / 8) * 32 + static_cast<u32>(x) / 8) * 32 + (y % 8) * 4;
        // Unset glyph pixels are written as 0, so the 8-pixel cell replaces what was there.
        put32(tile, (row32(tile) & keep) | (value << shift));
        // An aligned glyph has no part in the next tile, and the shift by 32 it would need is
        // undefined.
        if (offset != 0) {
            u8* next = tile + 32;
            put32(next, (row32(next) & ~(keep)) | (value >> (32 - shift)));
        }
    }
}

// One pass over the codes of a string: widths of its lines and the glyphs.
template <class Code> void print_codes(u32 layer, const Code* codes, u32 limit, u32 alignment) {
    Text::Pen& pen = text().pen;
    // Every line is aligned to the x the pen had on entry, not to where the line before ended.
    const s32 start = pen.x;
    u32 i = 0;
    while (i < limit) {
        // The line is measured before drawing because centring and right alignment need its width.
        // Codes are compared at full size and only then cut to 8 bits, so a 16-bit 0x01FD is no
        // line end.
        u32 width = 0, end = i;
        while (end < limit && static_cast<u32>(codes[end]) != Text::kLineEnd &&
               static_cast<u32>(codes[end]) != Text::kStringEnd)
            width += glyph_width(static_cast<u8>(codes[end++]));
        if (end > i) {
            pen.x = alignment == 0 ? start - static_cast<s32>(width / 2)
                  : alignment == 2 ? start - static_cast<s32>(width)
                                   : start;
            for (u32 k = i; k < end; ++k) Text::Glyph(layer, static_cast<u8>(codes[k]));
        }
        // Leaving here keeps the pen after the last glyph, which FileLetter relies on.
        if (end >= limit || static_cast<u32>(codes[end]) != Text::kLineEnd) break;
        // Glyphs are 16 pixels high, so a line takes two tile rows; an empty line still moves
        // down.
        pen.row += 2;
        pen.x = start;
        i = end + 1;
    }
}

void print_message_at(u32 layer, u32 id, s32 x, s32 row, u32 colour, u32 alignment) {
    Text::Pen& pen = text().pen;
    pen.x = x, pen.row = row, pen.colour = colour;
    Text::PrintMessage(layer, id, alignment);
}

}  // namespace

namespace Text {

// Font and layer pointers are kept, not their contents, so the memory must outlive all drawing.
void Setup(const u8* font, u32 font_bytes, u32 base_glyph, u8* layer0, u8* layer1, u8* layer2,
           const TitleFile* message_file) {
    TextState& s = text();
    s.font = font;
    s.font_bytes = font ? font_bytes : 0;
    s.base_glyph = base_glyph;
    s.layers[0] = layer0, s.layers[1] = layer1, s.layers[2] = layer2;
    s.reported = 0;
    if (message_file) Messages::Open(*message_file);
    // Comes after the pointers are stored, since ClearLayer reads them from the state.
    for (u32 l = 0; l < kLayers; ++l) ClearLayer(l);
    Map::Linear(s.tile_sets[0], 24, 15);
    std::memcpy(s.tile_sets[1], s.tile_sets[0], sizeof(s.tile_sets[0]));
    std::memcpy(s.tile_sets[2], s.tile_sets[0], sizeof(s.tile_sets[0]));
    s.pen = Pen{0, 0, 15};
}

Pen& State() { return text().pen; }
u8* Layer(u32 layer) { return layer < kLayers ? text().layers[layer].get() : nullptr; }
u16* TileSet(u32 set) { return set < 3 ? text().tile_sets[set] : nullptr; }

void ClearLayer(u32 layer) {
    if (u8* tiles = Layer(layer)) std::memset(tiles, 0, layer == 2 ? kRecordBytes : kLayerBytes);
}

void Print(u32 layer, const u8* string, u32 alignment) {
    if (!string) return;
    // A string ends at 255; no string of the game is longer than the layer.
    u32 limit = 0;
    while (limit < 4096 && string[limit] != kStringEnd) ++limit;
    print_codes(layer, string, limit, alignment);
}

// Unlike Print, the text is 16-bit and ends at 0; an unknown id leaves the pen untouched.
void PrintMessage(u32 layer, u32 id, u32 alignment) {
    const s32 index = MessageIdToIndex(id);
    if (index < 0) return;
    const u16* message = Messages::Get(static_cast<u32>(index));
    if (!message) return;
    u32 limit = 0;
    while (message[limit] != 0) ++limit;  // Messages::Get proved the end lies in the file
    print_codes(layer, message, limit, alignment);
}

void Glyph(u32 layer, u8 code) {
    Pen& pen = text().pen;
    const u32 width = glyph_width(code);
    if (code == kNarrowSpace) {
        pen.x += 4;
        return;
    }
    // Stars and coins keep colour 13 whatever the pen holds.
    const u32 colour = code == kStar || code == kCoin ? 13 : pen.colour;
    // The two extra pixels shift only the drawing, not the advance.
    const s32 x = pen.x + (code == kShiftedGlyph ? 2 : 0);
    // A glyph that does not fit still moves the pen. draw_bits also wants 8 full pixels: width 5
    // at x 250 passes here with 255 but is refused there with 258.
    if (pen.x + static_cast<s32>(width) <= 256) draw_bits(layer, code, x, pen.row, colour);
    pen.x += static_cast<s32>(width);
}

void Repeat(u32 layer, u8 code, u32 count) {
    for (u32 i = 0; i < count; ++i) Glyph(layer, code);
}

// Slots are drawn from 2 down to 0. Blank slots take no space and each drawn digit advances 7
// pixels, not its table width.
void Number(u32 layer, u32 value) {
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    if (!t || !t->digit_glyphs) return;
    u8 digits[3];
    Digits::Split(value, 3, digits, 10);
    Pen& pen = text().pen;
    for (s32 i = 2; i >= 0; --i) {
        if (digits[i] == Digits::kBlank || digits[i] > 9) continue;
        draw_bits(layer, t->digit_glyphs[digits[i]], pen.x, pen.row, pen.colour);
        pen.x += 7;
    }
}

// Prints the message at the pen, leaves 4 pixels, then adds the letter. A negative file gives five
// glyphs of code 71 instead, and 3 or more gives no letter.
void FileLetter(u32 layer, s32 file) {
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    PrintMessage(layer, 8035, 1);
    text().pen.x += 4;
    if (file < 0) {
        Repeat(layer, 71, 5);
    } else if (t && t->file_letters && file < 3) {
        Glyph(layer, t->file_letters[file]);
    }
}

void LoadPalette() {
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    if (!t || !t->colours) return;
    // Offsets and sizes are in bytes: five 16-bit colours at entries 251 to 255, which are colours
    // 11 to 15 of palette 15, the range the pen uses.
    GX::CopyBgPalette(t->colours, 251 * 2, 5 * 2);
    GXS::LoadBGPltt(t->colours, 251 * 2, 5 * 2);
}

// The maps are reset and the layer is cleared even when there is no summary.
void DrawOptions(const u8* summary) {
    TextState& s = text();
    Map::Linear(s.tile_sets[0], 24, 15);
    Map::Linear(s.tile_sets[2], 24, 15);
    ClearLayer(0);
    if (!summary) return;
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    const u8 sound = summary[8], power = summary[9];
    if (t && t->sound_messages && sound < 4) print_message_at(0, t->sound_messages[sound], 172, 4, 11, 0);
    // Colours 11 and 12 swap between the two messages according to whether the byte is zero.
    const u32 on = power != 0 ? 11 : 12, off = power != 0 ? 12 : 11;
    print_message_at(0, 8017, 140, 10, on, 0);
    print_message_at(0, 8018, 204, 10, off, 0);
}

void DrawRecords(u32 file, const u8* menu_context, bool flag) {
    // Cleared before the checks, so a refused call leaves an empty view instead of old records.
    ClearLayer(2);
    if (!menu_context || file > 2) return;
    P32<const u8> view;
    // The first four bytes hold a 32-bit address; copying them needs no alignment.
    std::memcpy(&view, menu_context, sizeof(view));
    const u8* summary = view.get();
    if (!summary) return;
    Pen& pen = text().pen;
    auto at = [&](s32 x, u32 line) { pen = Pen{x, static_cast<s32>(2 * line), 14}; };
    auto stars = [&](u32 count) {
        Glyph(2, kStar);
        Glyph(2, kTimes);
        Number(2, count);
    };
    // Three tables of 15 bytes per file follow each other, 45 bytes apart, then one byte per file
    // at 152. File 1 reads from 32, 77, 122 and 153.
    const u8* shown = summary + 17 + 15 * file;
    const u8* coins = summary + 62 + 15 * file;
    const u8* extra = summary + 107 + 15 * file;
    const u32 secret = summary[152 + file];
    u32 total = secret;
    for (u32 c = 0; c < 15; ++c) total += shown[c] + extra[c];
    at(93, 0);
    FileLetter(2, static_cast<s32>(file));
    Repeat(2, kNarrowSpace, 2);
    stars(total);
    at(48, 1);
    PrintMessage(2, 8023, 1);
    at(192, 1);
    PrintMessage(2, flag ? 8034 : 8024, 1);
    for (u32 c = 0; c < 15; ++c) {
        at(6, 2 + c);
        PrintMessage(2, 5000 + c, 1);
        at(156, 2 + c);
        // The cap of 7 affects this row only; the total above adds the raw bytes, including the
        // extra one shown as a star after the coins.
        stars(shown[c] < 7 ? shown[c] : 7);
        at(192, 2 + c);
        Glyph(2, kCoin);
        Glyph(2, kTimes);
        Number(2, coins[c]);
        if (extra[c]) Glyph(2, kStar);
    }
    at(12, 17);
    PrintMessage(2, 5040, 1);
    at(156, 17);
    stars(secret);
}

// With rows at 0, layer 0 shows buffer rows 0 to 21 and clears its last two; layer 1 shows 22 to
// 35 and clears the other ten.
void ScrollRecords(s32 rows) {
    const u8* buffer = Layer(2);
    auto copy_rows = [&](u32 layer, s32 first, u32 count) {
        u8* to = Layer(layer);
        if (!to) return;
        for (u32 r = 0; r < kLayerRows; ++r) {
            // Signed, so a negative scroll gives rows above the buffer, which are cleared, not
            // wrapped to huge indices.
            const s64 from = static_cast<s64>(first) + r;
            u8* row = to + r * kRowBytes;
            if (buffer && r < count && from >= 0 && from < static_cast<s64>(kRecordRows))
                std::memcpy(row, buffer + from * kRowBytes, kRowBytes);
            else
                std::memset(row, 0, kRowBytes);
        }
    };
    copy_rows(0, rows, kScrollRows);
    copy_rows(1, rows + static_cast<s32>(kScrollRows), kLayerRows);
}

}  // namespace Text

// The first range that holds the id wins: start 100, end 120, base 40 sends 105 to 45.
s32 MessageIdToIndex(u32 id) {
    const TextTables tables = text_tables();
    const TextTables* t = &tables;
    if (!t || !t->ranges) return -1;
    for (u32 r = 0; r < t->range_count; ++r) {
        const u32 start = t->ranges[3 * r], end = t->ranges[3 * r + 1], base = t->ranges[3 * r + 2];
        if (id >= start && id < end) return static_cast<s32>(base + id - start);
        // A row ending at 8000 or above closes the search, so row order matters. Ids from its end
        // on count from its base: end 8000 and base 200 send 8017 to 217.
        if (end >= 8000) return id >= end ? static_cast<s32>(base + id - end) : -1;
    }
    return -1;
}

}  // namespace title
