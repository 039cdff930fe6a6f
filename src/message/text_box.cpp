// Text boxes: the opener, line measuring and drawing with the control
// sequences, the glyph loader and the copy of a drawn line into the layer's
// tiles, the sub-screen texts, the window animation, the advance test and the
// object-message map.

#include "src/message/text_box.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/message/text_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/twod/g2_blend.h"

namespace {

// The open box and its text: the world's, so it travels with the image.
VX_IMAGE_BAND_OBJECT(TextState, vx_text_box, 4096);
u8 g_wrong_key_latch;

constexpr u32 kMainWindow = 0x04000000, kSubWindow = 0x04001000;  // engine register bases
constexpr u32 kWin0H = 0x40, kWin0V = 0x44, kWinIn = 0x48, kWinOut = 0x4A;
constexpr u32 kBldCnt = 0x50, kBldAlpha = 0x52, kBldY = 0x54;

MessageBoxState& box() { return message_box_state(); }

u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The byte at the text pointer + k, or 255 (end of message) past the file.
u8 text_byte(u32 k) {
    const MessageBank bank = message_bank();
    const u64 at = static_cast<u64>(vx_text_box.text) + k;
    if (!bank.data || at >= bank.size || at >= vx_text_box.textEnd) return kTextEndOfMessage;
    return bank.data[at];
}
bool text_in_file(u32 k) {
    const MessageBank bank = message_bank();
    const u64 at = static_cast<u64>(vx_text_box.text) + k;
    return bank.data && at < bank.size;
}

const u8* width_table(bool second) { return text_tables().widths[second ? 1 : 0]; }
u8 glyph_width(u8 c, bool second) {
    const u8* t = width_table(second);
    return t ? t[c] : 8;
}

u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
void reg16_set(u32 a, u32 v) { io_write(a, v & 0xFFFF, 2); }

void write_window(u32 base) {
    TextState& t = vx_text_box;
    reg16_set(base + kWin0H, static_cast<u32>(t.left << 8) | static_cast<u8>(2 * t.centreX - t.left + 1));
    reg16_set(base + kWin0V, static_cast<u32>(t.top << 8) | static_cast<u8>(2 * t.centreY - t.top + 1));
}

// The display control register's BG enable bits (8-12) from the shadow.
void display_bgs_from_shadow(u32 base, int engine) {
    const u32 control = static_cast<u32>(io_read(base, 4));
    io_write(base, (control & ~0x1F00u) | (display_shadow(engine) & 0x1F00u), 4);
}
// The window closed: the display control's BG enable and window bits (8-15),
// the blend registers and the window registers, all from the shadows.
void display_registers_from_shadows(u32 base, int engine) {
    const u32 control = static_cast<u32>(io_read(base, 4));
    io_write(base, (control & ~0xFF00u) | (display_shadow(engine) & 0xFF00u), 4);
    const DisplayRegisterShadows r = display_register_shadows(engine);
    reg16_set(base + kBldCnt, r.blendControl);
    reg16_set(base + kBldAlpha, r.blendAlpha);
    reg16_set(base + kBldY, r.blendBrightness);
    reg16_set(base + kWinIn, r.windowIn);
    reg16_set(base + kWinOut, r.windowOut);
}
void window0_on(u32 base) {
    const u32 control = static_cast<u32>(io_read(base, 4));
    io_write(base, (control & ~0xC000u) | 0x2000u, 4);
}

void clear_chars(int layer, u32 offset, u32 bytes) {
    const TextMemory m = text_layer_chars(layer);
    if (!m.data || offset >= m.size) return;
    std::memset(m.data + offset, 0, bytes < m.size - offset ? bytes : m.size - offset);
}
void screen_put(int layer, u32 entry_index, u16 value) {
    const TextMemory m = text_layer_screen(layer);
    if (m.data && entry_index < m.size / 2) reinterpret_cast<u16*>(m.data)[entry_index] = value;
}

// ---- Control sequences ----

void handler_number(const u8* a) {
    if (a[0] != 0 || a[1] != 0) return;
    u8 n = 0;
    const u32* save = data_0209caa0();
    if (a[2] == 0)
        n = static_cast<u8>(a[3] - NumStars());
    else if (a[2] == 1)
        n = static_cast<u8>(std::popcount(save[3] & 0x0FFFFFFFu));
    else if (a[2] == 2)
        n = static_cast<u8>(a[3] - std::popcount(save[2] & 0x0FF00000u));
    const TextTables tables = text_tables();
    if (!tables.placeValues || !tables.digitGlyphs) return;
    bool drawn = false;
    for (int i = 0; i < 3; ++i) {
        const u16 place = tables.placeValues[i];
        const u32 digit = place ? n / place : 0;
        if (digit != 0 || drawn || i == 2) {
            Text::LoadGlyph(tables.digitGlyphs[digit % 10]);
            drawn = true;
        }
        if (place) n = static_cast<u8>(n % place);
    }
}

void handler_choice(const u8* a) {
    TextState& t = vx_text_box;
    const u32 v = a[0] * 256u + a[1];
    if (v == 0) {
        t.choices[0] = box().page_line_count;
        if (t.choiceCount == 0) t.choiceCount = 1;
        return;
    }
    if (v > 3) return;
    if (t.choiceCount < sizeof t.choices)
        t.choices[t.choiceCount++] = v == 1 ? t.width : box().page_line_count;
    Text::LoadGlyph(77);
    t.choiceKind = static_cast<u8>(v);
}

void handler_symbol(const u8* a) {
    const TextTables tables = text_tables();
    const u32 i = a[0] * 256u + a[1];
    if (!tables.symbolGlyphs || i >= tables.symbolCount) return;
    const u8 c = tables.symbolGlyphs[i];
    Text::LoadGlyph(c);
    Text::LoadGlyph(static_cast<u8>(c + 1));
}

// The paging flag: a page after the first scrolls its lines in. It is the
// box's new-page flag, which the step sets when a page is advanced.
bool paging() { return box().new_page != 0; }

// The state a line's end gives: 2 (copy the glyphs), or with the paging flag 3
// (scroll), the paging counter, which is the box's scroll counter, cleared.
u8 line_ended_state() {
    if (paging()) {
        box().scroll_counter = 0;
        return 3;
    }
    return 2;
}

void report_runaway() {
    std::fprintf(stderr, "[text] message %u runs past the end of the message file -- ended there\n", vx_text_box.id);
}

}  // namespace

TextState& text_state() { return vx_text_box; }

namespace Text {

void ResetState() {
    const u16 id = vx_text_box.id;
    vx_text_box = TextState{};
    vx_text_box.id = id;
    // The text's own bytes in the box's state: a new message starts on its
    // first line and first page, with nothing measured or scrolled.
    MessageBoxState& s = box();
    s.line_offset = 0;
    s.measured_width = 0;
    s.page_line_count = 0;
    s.new_page = 0;
    s.scroll_counter = 0;
    s.state = 1;
}

u32 MeasureLine(u32 second_table) {
    TextState& t = vx_text_box;
    t.glyphCount = 0;
    t.width = 0;
    for (u32 k = 0;; ++k) {
        if (!text_in_file(k)) {
            box().state = 8;
            break;
        }
        const u8 b = text_byte(k);
        if (b == kTextEndOfLine) {
            box().state = 2;
            break;
        }
        if (b == kTextEndOfMessage) {
            box().state = 8;
            break;
        }
        if (b == kTextControl) continue;
        t.width = static_cast<u8>(t.width + glyph_width(b, second_table != 0));
        ++t.glyphCount;
    }
    box().measured_width = t.width;
    return 0;
}

void DrawLine() {
    TextState& t = vx_text_box;
    MessageBoxState& s = box();
    t.lineStart = s.line_offset;
    if (!t.continuation) {
        t.glyphCount = 0;
        t.pendingRead = 0;
        t.width = 0;
        std::memset(t.cells, 0, sizeof t.cells);
        std::memset(t.cellWidths, 0, sizeof t.cellWidths);
    }
    for (;;) {
        if (!text_in_file(0)) {
            report_runaway();
            s.state = 8;
            return;
        }
        const u8 b = text_byte(0);
        if (b == kTextControl) {
            const u8 length = text_byte(1);
            if (length < 3 || !text_in_file(length - 1u)) {
                report_runaway();
                s.state = 8;
                return;
            }
            u8 args[4] = {};
            for (u32 i = 0; i < 4 && 3 + i < length; ++i) args[i] = text_byte(3 + i);
            t.handler = text_byte(2);
            switch (t.handler) {
                case 1: handler_number(args); break;
                case 2: handler_choice(args); break;
                case 3: handler_symbol(args); break;
                default: break;
            }
            t.text += length;
            continue;
        }
        if (b == kTextEndOfMessage) {
            if (t.glyphCount != 0) {
                ++s.page_line_count;
                s.state = line_ended_state();
                return;
            }
            if (paging() && s.page_line_count < t.linesPerBox) {
                ++s.page_line_count;
                s.state = line_ended_state();
                return;
            }
            switch (t.choiceKind) {
                case 1: s.state = 4; t.choiceCount = 0; break;
                case 2: s.state = 6; t.choiceCount = 0; break;
                case 3: s.state = 5; t.choiceCount = 0; break;
                default: s.state = 8; break;
            }
            return;
        }
        if (b == kTextEndOfLine) {
            if (s.page_line_count != t.linesPerBox) {
                ++s.page_line_count;
                if (s.page_line_count == t.linesPerBox) {
                    s.state = line_ended_state();
                } else {
                    ++t.text;
                    s.state = line_ended_state();
                }
            } else {
                // The box is full; the next page starts past this line's end.
                ++t.text;
                s.state = 7;
            }
            return;
        }
        Text::LoadGlyph(b);
        ++t.text;
    }
}

void LoadGlyph(u8 c) {
    TextState& t = vx_text_box;
    MessageBoxState& s = box();
    const u8 w = glyph_width(c, t.subScreen != 0);
    if (t.glyphCount < kLineCells) {
        const u8* font = text_font(t.subScreen == 1 ? 1 : t.subScreen == 2 ? 2 : 0);
        const u32 cell = ((((c >> 5) << 6) & 0x1FF) | (c & 0x1F)) * 32u;
        const TextTables tables = text_tables();
        const u32 mask = tables.colourMasks ? tables.colourMasks[t.colour & 15] : 0xFFFFFFFFu;
        const u32 phase = s.line_offset & 7u;
        u32* rows = t.cells[t.glyphCount];
        for (int r = 0; r < 16; ++r) {
            const u32 at = cell + (r < 8 ? 0u : 32u * 32u) + 4u * static_cast<u32>(r & 7);
            const u32 word = font ? rd32(font + at) & mask : 0;
            rows[r] = phase ? std::rotl(word, static_cast<int>(4 * phase)) : word;
        }
        t.cellWidths[t.glyphCount] = w;
        ++t.glyphCount;
    }
    t.width = static_cast<u8>(t.width + w);
    s.line_offset = static_cast<u8>(s.line_offset + w);
}

}  // namespace Text

namespace {

// ORs glyph row `row` of cells [first, end) of the line buffer into one pixel
// row of a layer's character memory, whose first tile's row lies at `at`: each
// cell at its running pixel offset from the line's start, the part past a tile
// edge going into the next tile.
void or_cells_row(u8* data, u32 size, u64 at, u32 tiles, u32 first, u32 end, u32 row) {
    TextState& t = text_state();
    auto or_word = [&](u32 column_tile, u32 bits) {
        if (column_tile >= tiles) return;
        const u64 to = at + column_tile * 32u;
        if (to + 4 > size) return;
        u32 word;
        std::memcpy(&word, data + to, 4);
        word |= bits;
        std::memcpy(data + to, &word, 4);
    };
    u32 c = t.lineStart;
    for (u32 j = 0; j < end && j < t.glyphCount && j < kLineCells; ++j) {
        if (j >= first) {
            const u32 phase = c & 7u;
            const u32 low = phase ? 0xFFFFFFFFu << (4 * phase) : 0xFFFFFFFFu;
            const u32 bits = t.cells[j][row & 15u];
            or_word(c >> 3, bits & low);
            if (phase) or_word((c >> 3) + 1, bits & ~low);
        }
        c += t.cellWidths[j];
    }
}

// ORs glyph cells [first, end) of the line buffer into one text line of the
// layer's character memory: the line's top tile row at `base`, its bottom row
// the next `tiles_per_row` tiles.
void or_cells(const TextMemory& m, u32 base, u32 tiles_per_row, u32 first, u32 end) {
    for (u32 r = 0; r < 16; ++r) {
        const u64 at = static_cast<u64>(base) + (r < 8 ? 0u : tiles_per_row * 32u) + 4u * (r & 7u);
        or_cells_row(m.data, m.size, at, tiles_per_row, first, end, r);
    }
}

// Draws a run of glyphs straight from engine-A BG3's font (its characters from
// +0x8000) into a text layer's tiles from +0x4000 + the tile counter, its two
// map rows centred in `w` tiles from the map position; advances the tile
// counter by the tiles used and returns that number.
u32 draw_glyph_run(int layer, const u8* glyphs, u32 count, u8 line_width, u32 map_position, u32 w) {
    TextState& t = text_state();
    const u32 d = static_cast<u32>((-static_cast<s32>(line_width) >> 1) - 4 * static_cast<s32>(w)) & 7u;
    const u32 width = static_cast<u8>(line_width + d);
    const u32 n = (width + 7) >> 3;
    const u32 base = 0x4000u + t.tileCounter * 32u;
    clear_chars(layer, base, n * 64u);
    const u32 at = map_position + ((w - ((line_width + 7u) >> 3)) >> 1);
    for (u32 i = 0; i < n; ++i) {
        screen_put(layer, at + i, static_cast<u16>(i + t.tileCounter + 512));
        screen_put(layer, at + 32 + i, static_cast<u16>(n + t.tileCounter + i + 512));
    }
    const TextMemory font = text_layer_chars(0);
    const TextMemory dest = text_layer_chars(layer);
    auto or_row = [&](u32 tile, u32 row, u32 bits) {
        const u64 to = static_cast<u64>(base) + tile * 32u + 4u * row;
        if (!dest.data || to + 4 > dest.size) return;
        u32 word;
        std::memcpy(&word, dest.data + to, 4);
        word |= bits;
        std::memcpy(dest.data + to, &word, 4);
    };
    u32 x = d;
    for (u32 k = 0; k < count; ++k) {
        const u8 c = glyphs[k];
        // The sheet's cells are 16 pixels wide (two tiles, 64 bytes), sixteen
        // to a row of 32 tiles, their lower halves one row of tiles further:
        // the line takes each cell's left tile.
        const u32 cell = (static_cast<u32>(c & 15) | (static_cast<u32>(c >> 4) << 5)) * 64u;
        const u32 phase = x & 7u;
        const u32 low = phase ? 0xFFFFFFFFu << (4 * phase) : 0xFFFFFFFFu;
        for (u32 half = 0; half < 2; ++half) {
            for (u32 r = 0; r < 8; ++r) {
                const u64 from = 0x8000u + static_cast<u64>(cell) + half * 32u * 32u + 4u * r;
                if (!font.data || from + 4 > font.size) continue;
                u32 word;
                std::memcpy(&word, font.data + from, 4);
                const u32 bits = phase ? std::rotl(word, static_cast<int>(4 * phase)) : word;
                const u32 tile = (x >> 3) + half * n;
                if ((x >> 3) < n) or_row(tile, r, bits & low);
                if (phase && (x >> 3) + 1 < n) or_row(tile + 1, r, bits & ~low);
            }
        }
        x += glyph_width(c, true);
    }
    t.tileCounter = static_cast<u16>(t.tileCounter + 2 * n);
    return 2 * n;
}

}  // namespace

namespace Text {

void BlitLineGlyphs(u32 tiles_per_row) {
    TextState& t = vx_text_box;
    MessageBoxState& s = box();
    int layer = t.layer;
    u32 base;
    if (t.subScreen) {
        layer = 3;
        base = 0x4000u + t.tileCounter * 64u;
    } else {
        const u32 line = layer == 1 ? t.line : (s.page_line_count ? s.page_line_count - 1u : 0u);
        base = 0x4000u + tiles_per_row * line * 64u;
    }
    const TextMemory m = text_layer_chars(layer);
    if (!m.data) return;
    or_cells(m, base, tiles_per_row, 0, kLineCells);
    if (layer == 1) ++t.line;
}

void BlitLineAt(int layer, u32 base, u32 tiles_per_row) {
    const TextMemory m = text_layer_chars(layer);
    if (m.data) or_cells(m, base, tiles_per_row, 0, kLineCells);
}

void ScrollBoxUp() {
    TextState& t = vx_text_box;
    // The box's text lives from +0x4000 of the layer's characters, one text
    // line to two tile rows of the box's width (as Message::Open numbers the
    // map): the scroll moves every line up by one, clears the bottom line and
    // ORs the next pending glyphs into it.
    const TextMemory m = text_layer_chars(t.subScreen ? 1 : 0);
    const u32 tiles = t.tiles;
    const u32 lines = t.linesPerBox;
    if (!m.data || tiles == 0 || lines == 0) return;
    const u64 line_bytes = static_cast<u64>(tiles) * 64u;
    // A box that does not fit the layer's memory scrolls the lines that do.
    const u64 room = m.size > 0x4000u ? (m.size - 0x4000u) / line_bytes : 0;
    const u32 shown = static_cast<u32>(std::min<u64>(lines, room));
    if (shown == 0) return;
    u8* box = m.data + 0x4000u;
    if (shown > 1) std::memmove(box, box + line_bytes, (shown - 1) * line_bytes);
    const u32 bottom = 0x4000u + static_cast<u32>((shown - 1) * line_bytes);
    std::memset(m.data + bottom, 0, line_bytes);
    // Three pending glyphs per scroll, from the read index on.
    const u32 first = t.pendingRead;
    or_cells(m, bottom, tiles, first, first + 3);
    t.pendingRead = static_cast<u8>(std::min<u32>(first + 3, kLineCells));
}

u32 DrawMessageLines(u32 map_position, u32 width) {
    TextState& t = vx_text_box;
    MessageBoxState& s = box();
    s.state = 0;
    const MessageBank bank = message_bank();
    t.text = t.entry < bank.size ? t.entry : bank.size;
    const u32 tiles = width >> 3;
    // A sub-screen map holds 32 rows: no message draws more lines than that.
    for (int lines = 0; lines < 32; ++lines) {
        MeasureLine(0);
        s.line_offset = static_cast<u8>((width - t.width) >> 1);
        clear_chars(3, 0x4000u + t.tileCounter * 64u, tiles * 64u);
        if (width >= 8) {
            for (u32 i = 0; i < tiles; ++i) {
                screen_put(3, map_position + i, static_cast<u16>(2 * t.tileCounter + 512 + i));
                screen_put(3, map_position + 32 + i, static_cast<u16>(2 * t.tileCounter + 512 + tiles + i));
            }
        }
        DrawLine();
        BlitLineGlyphs(tiles);
        t.tileCounter = static_cast<u16>(t.tileCounter + tiles);
        if (s.state == 8) break;
        map_position += 64;
    }
    s.state = 0;
    return map_position + 64;
}

u32 DrawMessageLine(u32 map_position, u32 w) {
    TextState& t = vx_text_box;
    const MessageBank bank = message_bank();
    t.text = t.entry < bank.size ? t.entry : bank.size;
    MeasureLine(1);
    u8 glyphs[255];
    u32 count = 0;
    for (u32 k = 0; k < 255 && text_in_file(k); ++k) {
        const u8 c = text_byte(k);
        if (c == kTextEndOfLine || c == kTextEndOfMessage) break;
        if (c != kTextControl) glyphs[count++] = c;
    }
    return draw_glyph_run(3, glyphs, count, t.width, map_position, w);
}

u32 DrawGlyphLine(int layer, const u8* glyphs, u32 count, u32 map_position, u32 w) {
    u8 line_width = 0;
    for (u32 i = 0; i < count; ++i) line_width = static_cast<u8>(line_width + glyph_width(glyphs[i], true));
    return draw_glyph_run(layer, glyphs, count, line_width, map_position, w);
}

bool SelectMessage(u16 id) {
    TextState& t = vx_text_box;
    const MessageBank bank = message_bank();
    t.id = id;
    if (!bank.data || bank.size < 10 || id >= rd16(bank.data + 8) ||
        static_cast<u64>(bank.entries) + 8u * id + 8 > bank.size) {
        t.entry = t.textEnd = bank.size;
        return false;
    }
    const u8* entry = bank.data + bank.entries + 8u * id;
    const u64 text = static_cast<u64>(rd32(bank.data + 4)) + rd32(entry) + bank.fileOffset + 40u;
    t.entry = static_cast<u32>(text < bank.size ? text : bank.size);
    t.text = t.entry;
    t.textEnd = bank.size;
    t.linesPerBox = entry[6];
    return true;
}

u32 MessageLineBytes(u8* out, u32 capacity, u32 skip) {
    TextState& t = vx_text_box;
    const MessageBank bank = message_bank();
    t.text = t.entry < bank.size ? t.entry : bank.size;
    u32 count = 0;
    for (u32 k = skip; count < capacity && text_in_file(k); ++k) {
        const u8 c = text_byte(k);
        if (c == kTextEndOfLine || c == kTextEndOfMessage) break;
        if (c != kTextControl) out[count++] = c;
    }
    return count;
}

void ClearTextLayer(int layer, u32 char_bytes, u16 map_tile) {
    vx_text_box.tileCounter = 0;
    clear_chars(layer, 0x4000, char_bytes);
    for (u32 i = 0; i < 1024; ++i) screen_put(layer, i, map_tile);
}

u32 AnimateWindow() {
    TextState& t = vx_text_box;
    const u32 base = t.layer != 0 ? kSubWindow : kMainWindow;
    const int engine = t.layer != 0 ? 1 : 0;
    auto div8 = [](s32 v) { return v / 8; };
    if (!t.closing) {
        if (t.boxX >= t.left && t.boxY >= t.top) return 1;
        ++t.openStep;
        s32 left = t.centreX - div8((t.centreX - t.boxX + 1) * t.openStep);
        s32 top = t.centreY - div8((t.centreY - t.boxY + 1) * t.openStep);
        if (left < 0) left = 0;
        const bool clamp_left = left <= t.boxX, clamp_top = top <= t.boxY;
        if (clamp_left) left = t.boxX;
        if (clamp_top) top = t.boxY;
        t.left = static_cast<u8>(left);
        t.top = static_cast<u8>(top);
        if (clamp_left && clamp_top) box().state = t.remembered;
        write_window(base);
        return 0;
    }
    if (t.left >= t.centreX || t.top >= t.centreY) {
        text_flags_word() &= ~0x80000000u;
        if (text_music_duck(t.id)) Sound::SetMusicFadeTarget(127, 25804);
        t.opening = 0;
        t.closing = 0;
        display_shadow(engine) &= static_cast<u16>(~(engine ? 0x0200u : 0x0800u));
        display_registers_from_shadows(base, engine);
        return 0;
    }
    if (t.openStep) --t.openStep;
    s32 left = t.centreX - div8((t.centreX - t.boxX + 1) * t.openStep) + 7;
    s32 top = t.centreY - div8((t.centreY - t.boxY + 1) * t.openStep) + 5;
    if (left > t.centreX) left = t.centreX;
    if (top > t.centreY) top = t.centreY;
    t.left = static_cast<u8>(left);
    t.top = static_cast<u8>(top);
    write_window(base);
    return 0;
}

}  // namespace Text

void text_or_glyph_row(u8* chars, u32 size, u64 at, u32 tiles, u32 row) {
    or_cells_row(chars, size, at, tiles, 0, kLineCells, row);
}

bool text_music_duck(u16 id) {
    const TextInterface in = text_interface();
    if (in.noDuck || in.vsMode == 2) return false;
    switch (id) {
        case 204: case 206: case 208: case 211: case 212: case 213: case 214:
        case 219: case 220: case 221: case 222: case 227: case 228: case 229: case 230:
            return false;
        default: return true;
    }
}

namespace Message {

u16 OpenId() { return vx_text_box.id; }

void Open(u16 id) {
    const MessageBank bank = message_bank();
    if (!bank.data || bank.size < 10) return;
    const u16 count = rd16(bank.data + 8);
    if (id >= count) return;
    const u64 entry_at = static_cast<u64>(bank.entries) + 8u * id;
    if (entry_at + 8 > bank.size) {
        std::fprintf(stderr, "[text] message %u: its entry lies past the message file -- not opened\n", id);
        return;
    }
    TextState& t = vx_text_box;
    MessageBoxState& s = box();
    t.id = id;
    Text::ResetState();
    t.opening = 1;
    t.left = 127;
    t.top = 135;
    const TextInterface in = text_interface();
    t.wide = id >= 42 && id <= 130;
    if (t.wide)
        Sound::PlayBank2(32);
    else if (in.vsMode != 2)
        Sound::PlayBank2(4);
    const u8* entry = bank.data + entry_at;
    const u64 text = static_cast<u64>(rd32(bank.data + 4)) + rd32(entry) + bank.fileOffset + 40u;
    t.entry = static_cast<u32>(text < bank.size ? text : bank.size);
    t.text = t.entry;
    t.textEnd = bank.size;
    const u16 width = rd16(entry + 4);
    t.linesPerBox = entry[6];
    const u32 lines = t.linesPerBox;
    t.tiles = static_cast<u8>((width + 7) >> 3);
    s.glyph_offset = t.tiles;
    const u32* save = data_0209caa0();
    if (in.vsMode != 0 || (save[2] & 0x80) || in.centredBox) {
        t.centreX = 127;
        t.boxX = static_cast<u8>(((30 - static_cast<s32>(t.tiles)) / 2) * 8);
        if (in.vsMode == 2) {
            t.boxY = 160;
            t.centreY = static_cast<u8>(lines * 8 - 97);
        } else {
            t.boxY = static_cast<u8>(92 - 8 * lines);
            t.centreY = 99;
            if (text_music_duck(id)) Sound::SetMusicFadeTarget(64, 51609);
        }
    } else {
        t.boxX = 16;
        t.boxY = 100;
        t.centreX = static_cast<u8>(((t.tiles + 2) >> 1) * 8 + 15);
        t.centreY = static_cast<u8>(lines * 8 + 103);
    }
    t.left = t.centreX;
    t.top = t.centreY;
    t.choiceCount = 0;
    s.line_offset = 0;
    // A new message is unanswered: the window's step closes a question once
    // it is answered, and the last message's answer would close it at once.
    s.answered = 0;
    s.answer = 0;
    // The layer: character memory from +0x4000 cleared, the screen blank.
    u32 map_start, first;
    switch (t.layer) {
        case 2:
            clear_chars(2, 0x4000, 0x4000);
            for (u32 i = 0; i < 512; ++i) screen_put(2, 256 + i, 1023);
            map_start = 295;
            first = 512;
            BgOffsetCache::SetA(0, 0);
            t.opening = 0;
            break;
        case 1:
            clear_chars(1, 0x4000, 0x2000);
            for (u32 i = 0; i < 1024; ++i) screen_put(1, i, 0x22FF);
            map_start = 33;
            first = 0x2200;
            BgOffsetCache::SetC(static_cast<s16>(4 - t.boxX), static_cast<s16>(4 - t.boxY));
            break;
        default:
            clear_chars(0, 0x4000, 0x3000);
            for (u32 i = 0; i < 1024; ++i) screen_put(0, i, 895);
            map_start = 33;
            first = 512;
            BgOffsetCache::SetB(static_cast<s16>(-t.boxX), static_cast<s16>((in.vsMode == 2 ? 8 : 4) - t.boxY));
            break;
    }
    // Each text line owns two map rows of consecutive tiles.
    const u32 row_tiles = t.tiles ? t.tiles : 1;
    for (u32 i = 0; i < 2 * lines * t.tiles; ++i)
        screen_put(t.layer, map_start + (i / row_tiles) * 32 + i % row_tiles, static_cast<u16>(first + i));
    // The first page: the step runs until the box waits or ends (bounded: a
    // damaged message cannot keep it drawing).
    for (int n = 0; s.state < 4 && n < 1024; ++n) message_box_next(nullptr);
    t.remembered = s.state;
    switch (t.layer) {
        case 2:
            display_shadow(0) |= 0x0200;
            display_bgs_from_shadow(kMainWindow, 0);
            break;
        case 1:
            G2::SetBlendBrightness(kSubBlend, display_shadow(1) | 0x20u, -7);
            reg16_set(kSubWindow + kWinIn, (reg16(kSubWindow + kWinIn) & 0xFFE2u) | display_shadow(1) | 0x22u);
            reg16_set(kSubWindow + kWinOut, (reg16(kSubWindow + kWinOut) & 0xFFDDu) | 0x1Du);
            write_window(kSubWindow);
            window0_on(kSubWindow);
            display_shadow(1) |= 0x0200;
            display_bgs_from_shadow(kSubWindow, 1);
            break;
        default:
            G2::SetBlendBrightness(kMainBlend, display_shadow(0) & 0xC7u, t.wide ? 7 : -8);
            reg16_set(kMainWindow + kWinIn, (reg16(kMainWindow + kWinIn) & 0xFFE8u) | display_shadow(0) | 0x28u);
            reg16_set(kMainWindow + kWinOut, (reg16(kMainWindow + kWinOut) & 0xFFD7u) | 0x17u);
            write_window(kMainWindow);
            s.state = 0;
            window0_on(kMainWindow);
            display_shadow(0) |= 0x0800;
            display_bgs_from_shadow(kMainWindow, 0);
            break;
    }
}

u32 CheckAdvanceInput() {
    const TextInterface in = text_interface();
    if (!in.choiceOrPrompt) {
        switch (in.controlScheme) {
            case 0: return (in.pressed & 0x00F) != 0;
            case 1: return (in.pressed & 0xC0F) != 0;
            case 2: return (in.pressed & 0xCFF) != 0;
            default: return 0;
        }
    }
    if (in.pressed == 0) {
        g_wrong_key_latch = 0;
        return 0;
    }
    if (in.pressed & 0x00C) {
        g_wrong_key_latch = 0;
        return 1;
    }
    if (!g_wrong_key_latch) Sound::PlayBank2(14);
    g_wrong_key_latch = 1;
    return 0;
}

}  // namespace Message

namespace BgOffsetCache {
void SetA(s16 x, s16 y) { bg_offset_cache()[0] = {x, y}; }
void SetB(s16 x, s16 y) { bg_offset_cache()[1] = {x, y}; }
void SetC(s16 x, s16 y) { bg_offset_cache()[2] = {x, y}; }
}  // namespace BgOffsetCache

void Text_BeginMessage(u16 id) {
    TextState& t = vx_text_box;
    t.id = id;
    Text::ResetState();
    t.subScreen = 1;
    Text::ClearTextLayer(3, 8192, 767);
    if (!Text::SelectMessage(id)) return;
    Text::DrawMessageLines(265, 112);
}

u16 ObjMsg_ReverseLookup(u16 a) {
    const u16* pairs = text_tables().objectMessagePairs;
    if (!pairs) return a;
    for (int i = 97; i >= 1; --i) {
        const u16 first = pairs[2 * i], prev_first = pairs[2 * (i - 1)];
        if (first > a && prev_first <= a) return static_cast<u16>(pairs[2 * (i - 1) + 1] + (a - prev_first));
    }
    return a;
}
