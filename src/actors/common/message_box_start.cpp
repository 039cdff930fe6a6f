/*
 * Opens a centred message in one pass: it checks the message's entry in the bank, resets the text
 * state, lays the box out on BG3, draws the first page and sets up the window and blend registers.
 * The text state and the message box state carry everything message_box_next needs, so they are
 * filled before the first page is drawn. A separate pair of open flags tells other code that the
 * box is up.
 */
#include "src/actors/common/message_box_start.h"

#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "qvo/io/io.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/twod/g2_blend.h"

namespace {

constexpr u32 kMainEngine = 0x04000000;
constexpr u32 kWin0H = 0x40, kWin0V = 0x44, kWinIn = 0x48, kWinOut = 0x4A;
constexpr int kTextLayer = 0;             // engine-A BG3
constexpr u32 kTextLayerBg = 0x08;        // BG3 in the window masks
constexpr u32 kEffects = 0x20, kBackdrop = 0x20;
constexpr u32 kOuterLayers = 0x17;        // BG0-2 and sprites, no effects
// At 32 bytes a tile, the 8 KB cleared from 16 KB on are tiles 512 to 767, so the blank tile is
// the last one of the cleared range.
constexpr u16 kBlankTile = 767, kFirstGlyphTile = 512;
constexpr u32 kFirstGlyphEntry = 33;      // row 1, column 1
constexpr u8 kCentreX = 127, kCentreY = 67;

u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
void reg16(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }

// The box's timer and its two open flags.
struct OpenWords {
    u16 timer;
    u8 open[2];
};
VX_IMAGE_BAND_OBJECT(OpenWords, vornax_band_message_box_open, 16);

// Clamps to the end of the character memory; a missing layer or an offset past the end clears
// nothing.
void clear_chars(u32 offset, u32 bytes) {
    const TextMemory m = text_layer_chars(kTextLayer);
    if (!m.data || offset >= m.size) return;
    std::memset(m.data + offset, 0, bytes < m.size - offset ? bytes : m.size - offset);
}
void screen_put(u32 entry, u16 value) {
    const TextMemory m = text_layer_screen(kTextLayer);
    if (m.data && entry < m.size / 2) reinterpret_cast<u16*>(m.data)[entry] = value;
}

}  // namespace

MessageBoxOpenWords message_box_open_words() {
    OpenWords& w = vornax_band_message_box_open;
    return {&w.timer, {&w.open[0], &w.open[1]}};
}

// Two separate mechanisms can show a message, so both flags are asked.
bool text_box_open() { return text_state().opening != 0 || vornax_band_message_box_open.open[0] != 0; }

TextBoxView text_box_view() {
    const MessageBoxState& s = message_box_state();
    return {text_box_open(), s.state, s.answer};
}

// Characters counted as 8 pixels are scaled by 9/8 and rounded up to tiles, then centred in 30
// columns. A width of 100 with 2 lines gives 12 * 9 + 7 = 115, so 14 columns, left 64 and top 48.
MessageBoxLayout message_box_layout(u32 width, u32 lines) {
    const s32 columns = s32(((width / 8) * 9 + 7) / 8);
    return {columns, ((30 - columns) / 2) * 8, 64 - s32(lines) * 8};
}

void StartMessageBox(u16 n) {
    const MessageBank bank = message_bank();
    // The count is the 16-bit word at offset 8, so a bank under 10 bytes cannot even be asked for
    // it.
    if (!bank.data || bank.size < 10 || n >= rd16(bank.data + 8)) {
        std::fprintf(stderr, "[message] box %u: the message file does not hold it -- not opened\n", n);
        return;
    }
    // Summed in 64 bits, so that a large offset cannot wrap round and pass the check below.
    const u64 entry_at = u64(bank.entries) + 8u * n;
    if (entry_at + 8 > bank.size) {
        std::fprintf(stderr, "[message] box %u: its entry lies past the message file -- not opened\n", n);
        return;
    }
    TextState& t = text_state();
    MessageBoxState& s = message_box_state();
    t.id = n;
    Text::ResetState();
    vornax_band_message_box_open.timer = 60;
    vornax_band_message_box_open.open[0] = vornax_band_message_box_open.open[1] = 1;
    Sound::PlayBank2(4);

    const u8* entry = bank.data + entry_at;
    const u64 text = u64(rd32(bank.data + 4)) + rd32(entry) + bank.fileOffset + 40u;
    // A text offset past the file is cut to its end, where textEnd also lies.
    t.entry = u32(text < bank.size ? text : bank.size);
    t.text = t.entry;
    t.textEnd = bank.size;
    const u32 lines = entry[6];
    const MessageBoxLayout box = message_box_layout(rd16(entry + 4), lines);
    t.linesPerBox = u16(lines);
    t.tiles = u8(box.columns > 0 ? box.columns : 0);
    t.boxX = u8(box.left);
    t.boxY = u8(box.top);
    t.layer = kTextLayer;
    // Left and top start at the centre too, matching the one-pixel window set below.
    t.centreX = t.left = kCentreX;
    t.centreY = t.top = kCentreY;
    t.choiceCount = 0;
    s.glyph_offset = t.tiles;
    s.line_offset = 0;

    // The text layer: 8 KB of characters from 16 KB on cleared, the map blank,
    // the box at its edges.
    clear_chars(0x4000, 0x2000);
    for (u32 i = 0; i < 1024; ++i) screen_put(i, kBlankTile);
    // Negative offsets push the layer right and down. As the glyphs start at row 1, column 1, the
    // text begins 8 pixels right of the box's left edge and 4 below its top.
    BgOffsetCache::SetB(s16(-box.left), s16(4 - box.top));
    const u32 row = t.tiles ? t.tiles : 1;
    // Each line of text is two tiles high. With 14 columns, glyph tile 14 starts the second row at
    // entry 33 + 32 = 65.
    for (u32 i = 0; i < 2 * lines * t.tiles; ++i)
        screen_put(kFirstGlyphEntry + (i / row) * 32 + i % row, u16(kFirstGlyphTile + i));

    // The first page (bounded: a damaged message cannot keep it drawing).
    for (int k = 0; s.state < 4 && k < 1024; ++k) message_box_next(nullptr);

    // The scene behind darkened, the text inside window 0 not.
    text_flags_word() |= 0x80000000u;
    // Read before BG3 is switched on below, so that a text layer not yet shown stays out of the
    // darkened layers.
    const u32 shown = (display_shadow(0) >> 8) & 0x1F;
    G2::SetBlendBrightness(kMainBlend, shown | kBackdrop, -8);
    reg16(kMainEngine + kWinIn, shown | kTextLayerBg | kEffects);
    // Outside window 0 neither the text layer nor the darkening applies, so both appear only as
    // far as the window is open.
    reg16(kMainEngine + kWinOut, kOuterLayers);
    reg16(kMainEngine + kWin0H, u32(kCentreX) << 8 | (kCentreX + 1));
    reg16(kMainEngine + kWin0V, u32(kCentreY) << 8 | (kCentreY + 1));
    display_shadow(0) |= 0x0800;
    // Replaces the layer bits with the shadow's, turns window 0 on and the other windows off, and
    // leaves the remaining display bits as they were.
    const u32 control = u32(io_read(kMainEngine, 4));
    io_write(kMainEngine, (control & ~0xDF00u) | 0x2000u | (display_shadow(0) & 0x1F00u), 4);
}
