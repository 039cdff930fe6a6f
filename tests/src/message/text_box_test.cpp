// Text boxes on a synthetic message bank and font: a message with every
// control sequence opened in the main box and drawn into the layer's tiles at
// the expected glyph places; the tile map; line measuring and the line states;
// the box's brightness by id; the advance test; the object-message map; and
// damaged banks that never read outside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "hosting/message/message_services.h"
#include "hosting/romdata/romdata_build.h"
#include "qvo/io/io.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/ending_star_services.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/message/message_words.h"
#include "src/message/text_box.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/message/text_services.h"
#include "src/twod/g2_blend.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/text_font_fixture.h"
#include "tests/support/text_layers.h"

namespace {

// The font: every glyph cell has a marker pixel at its left edge in its top
// row and in its bottom row, of value (code % 15) + 1.
std::vector<u8> g_font(kTextFontBytes);
u8 g_widths[256];
u8 g_widths2[256];
const u32 g_masks[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
const u8 g_digits[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
const u8 g_symbols[2] = {30, 40};
const u16 g_places[3] = {100, 10, 1};
u16 g_pairs[98 * 2];
const LayerBytes g_chars[4] = {layer_chars(0), layer_chars(1), layer_chars(2), layer_chars(3)};
const LayerBytes g_screen[4] = {layer_screen(0), layer_screen(1), layer_screen(2), layer_screen(3)};
std::vector<u8> g_bank;
// The interface's and the box's input bytes where the game keeps them: the
// level words' versus byte, the message words' confirm mode, the current
// player's newly pressed keys in the pad-state block, the save record's
// control scheme; the current player's status (its health word's low byte)
// and the frame step.
void set_pressed(u16 keys) {
    std::memcpy(PadState_Block() + 4 * static_cast<u32>(game_current_player_index()) + 2, &keys, sizeof keys);
}
void set_interface(u8 vs_mode, u8 prompt, u16 pressed, u8 scheme) {
    game_level_words().versus_mode = vs_mode;
    message_input_byte() = prompt;
    set_pressed(pressed);
    reinterpret_cast<SaveFileRecord*>(data_0209caa0())->controlScheme = scheme;
}
void set_box_input(u8 player_status, u32 frame_step) {
    *game_player_health(game_current_player_index()) = player_status;
    game_frame_step_word() = frame_step;
}

u8 marker(u8 c) { return u8(c % 15 + 1); }

void build_font() {
    for (int c = 0; c < 256; ++c) {
        const u32 cell = ((((c >> 5) << 6) & 0x1FF) | (c & 0x1F)) * 32u;
        g_font[cell] = marker(u8(c));                 // top tile, row 0, pixel 0
        g_font[cell + 32 * 32 + 7 * 4] = marker(u8(c));  // bottom tile, row 7, pixel 0
        g_widths[c] = u8(5 + c % 4);
        g_widths2[c] = 8;
    }
}

// A bank of messages: the header (text base at 4, count at 8), the entry
// table at 16, then the texts from 40 on.
std::vector<u8> make_bank(const std::vector<std::vector<u8>>& texts, u16 width, u8 lines) {
    std::vector<u8> b(16 + 8 * texts.size(), 0);
    b[8] = u8(texts.size());
    b[9] = u8(texts.size() >> 8);
    // Texts start at 40 + offset (the text base is 0, the file offset 0).
    const size_t text_start = 40 > b.size() ? 40 : (b.size() + 3) & ~size_t(3);
    const u32 base = u32(text_start - 40);
    b[4] = u8(base);
    b[5] = u8(base >> 8);
    b.resize(text_start, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        const u32 off = u32(b.size() - text_start);
        u8* e = &b[16 + 8 * i];
        e[0] = u8(off);
        e[1] = u8(off >> 8);
        e[4] = u8(width);
        e[5] = u8(width >> 8);
        e[6] = lines;
        b.insert(b.end(), texts[i].begin(), texts[i].end());
    }
    return b;
}

struct Placement {
    int line, x;
    u8 value;
    bool operator==(const Placement&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Placement& p) {
    return o << "{line " << p.line << " x " << p.x << " value " << int(p.value) << "}";
}

// Reads the marker pixels of the box's lines back from the layer's tiles:
// line L's top tiles start at tile 2 L tiles (from +0x4000), its bottom
// tiles one row of tiles on.
std::vector<Placement> read_placements(int layer, int lines, int tiles, bool bottom) {
    std::vector<Placement> out;
    const LayerBytes& m = g_chars[layer];
    for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < tiles * 8; ++x) {
            const int tile = 2 * line * tiles + (bottom ? tiles : 0) + x / 8;
            const size_t row = 0x4000 + size_t(tile) * 32 + (bottom ? 7 * 4 : 0);
            const u32 word = m[row] | m[row + 1] << 8 | m[row + 2] << 16 | u32(m[row + 3]) << 24;
            const u8 v = (word >> (4 * (x & 7))) & 15;
            if (v) out.push_back({line, x, v});
        }
    }
    return out;
}

// The text tables, bound under their keys as a cartridge binds them, and the
// main program's object-message table.
struct TextBoxTables {
    TestGameData data;
    TextBoxTables() {
        data.bind("text.widths.main", g_widths)
            .bind("text.widths.sub", g_widths2)
            .bind("text.colour_masks", g_masks)
            .bind("text.digit_glyphs", g_digits)
            .bind("text.symbol_glyphs", g_symbols)
            .bind("text.place_values", g_places);
    }
} g_text_box_tables;
RomdataBuild g_text_box_build;

}  // namespace

const RomdataBuild& romdata_build() {
    g_text_box_build.objmsg = reinterpret_cast<u8*>(g_pairs);
    g_text_box_build.objmsg_size = sizeof g_pairs;
    return g_text_box_build;
}

struct TextBox : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        io_write(0x04000000, 0, 4);
        io_write(0x04001000, 0, 4);
        text_layers_place();
        for (int i = 0; i < 4; ++i) {
            g_chars[i].assign(0x10000, 0);
            g_screen[i].assign(2048, 0);
        }
        // The font lies at the start of the characters, below the boxes' lines.
        build_font();
        place_text_font(g_font.data(), u32(g_font.size()));
        set_interface(0, 0, 0, 0);
        set_box_input(0, 0);
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
    }
};

TEST_F(TextBox, AMessageWithEveryControlSequenceLandsAtItsGlyphPlaces) {
    const std::vector<u8> text = {
        10, 11,
        254, 7, 1, 0, 0, 0, 50,  // number: 50 - stars (none) = 50, drawn as "50"
        253,
        254, 5, 3, 0, 1,         // two-cell symbol 1: glyphs 40 and 41
        254, 5, 2, 0, 1,         // choice marker 1: glyph 77, choice kind 1
        12,
        255};
    g_bank = make_bank({{255}, text}, 96, 3);
    publish_message_bank(g_bank);
    Message::Open(1);
    // Widths are 5 + code % 4.
    const std::vector<Placement> want = {
        {0, 0, marker(10)}, {0, 7, marker(11)}, {0, 15, marker(25)}, {0, 21, marker(20)},
        {1, 0, marker(40)}, {1, 5, marker(41)}, {1, 11, marker(77)}, {1, 17, marker(12)},
    };
    EXPECT_EQ(read_placements(0, 3, 12, false), want);
    EXPECT_EQ(read_placements(0, 3, 12, true), want);
    // The message ended on choice kind 1: the step stopped at state 4, which the
    // window's opening hands back once it is open; the box is set up (state 0).
    EXPECT_EQ(text_state().remembered, 4);
    EXPECT_EQ(message_box_state().state, 0);
    EXPECT_EQ(text_state().choiceKind, 1);
    // Tile map: each line owns two map rows of 12 consecutive tiles from 512,
    // the map starting at entry 33; the rest is blank (895).
    const u16* map = reinterpret_cast<const u16*>(g_screen[0].data());
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 12; ++col) EXPECT_EQ(map[33 + row * 32 + col], 512 + row * 12 + col) << row << "," << col;
    EXPECT_EQ(map[33 + 12], 895);
    EXPECT_EQ(map[33 + 6 * 32], 895);
    // Box geometry of the plain box: x 16, y 100; centre x ((12 + 2) >> 1) * 8 + 15.
    EXPECT_EQ(text_state().boxX, 16);
    EXPECT_EQ(text_state().boxY, 100);
    EXPECT_EQ(text_state().centreX, 71);
    EXPECT_EQ(text_state().centreY, 3 * 8 + 103);
}

TEST_F(TextBox, OpeningChecksTheIdAndSetsTheBrightnessByRange) {
    std::vector<std::vector<u8>> texts(43, std::vector<u8>{1, 255});
    g_bank = make_bank(texts, 64, 2);
    publish_message_bank(g_bank);
    message_box_state().state = 77;
    Message::Open(43);  // id == count: nothing
    EXPECT_EQ(message_box_state().state, 77);
    struct Case { u16 id; u16 effect; u16 level; };
    for (const Case c : {Case{42, 0x80, 7}, Case{41, 0xC0, 8}}) {
        Message::Open(c.id);
        EXPECT_EQ(io_read(kMainBlend, 2) & 0xC0, c.effect) << c.id;
        EXPECT_EQ(io_read(kMainBlend + 4, 2) & 0x1F, c.level) << c.id;
        EXPECT_NE(io_read(0x04000000, 4) & 0x2000, 0u) << c.id;   // window 0 on
        EXPECT_NE(io_read(0x04000000, 4) & 0x0800, 0u) << c.id;   // BG3 shown
    }
}

TEST_F(TextBox, MeasuringAndTheLineStates) {
    // 40 glyphs of width 8 (code 3): 320 pixels wrap to 64; a 254 byte alone is
    // skipped (the bytes after it are measured as glyphs).
    std::vector<u8> wide(40, 3);
    wide.insert(wide.begin() + 5, 254);
    wide.push_back(253);
    // A control sequence of length 5 inside a line is skipped whole.
    const std::vector<u8> with_control = {3, 254, 5, 9, 3, 3, 3, 255};
    g_bank = make_bank({wide, with_control, {3, 3, 255}}, 64, 2);
    publish_message_bank(g_bank);
    Message::Open(0);
    TextState& t = text_state();
    t.text = t.entry;
    Text::MeasureLine(0);
    EXPECT_EQ(t.glyphCount, 40);
    EXPECT_EQ(message_box_state().measured_width, u8(40 * 8));
    EXPECT_EQ(message_box_state().state, 2);

    Message::Open(1);
    t.text = t.entry;
    message_box_state().page_line_count = 0;
    message_box_state().line_offset = 0;
    Text::DrawLine();
    EXPECT_EQ(t.glyphCount, 2);  // 3, then 3 after the skipped sequence (its handler 9 does nothing)
    EXPECT_EQ(message_box_state().state, 2);

    // One line ending with 255 after glyphs: state 2 first, then 8.
    Message::Open(2);
    t.text = t.entry;
    message_box_state().page_line_count = 0;
    Text::DrawLine();
    EXPECT_EQ(message_box_state().state, 2);
    Text::DrawLine();
    EXPECT_EQ(message_box_state().state, 8);
}

TEST_F(TextBox, TheAdvanceTest) {
    struct Case { u8 scheme; u8 prompt; u16 pressed; u32 advances; };
    const Case cases[] = {
        {0, 0, 0x001, 1}, {0, 0, 0x400, 0}, {1, 0, 0x400, 1}, {1, 0, 0x010, 0},
        {2, 0, 0x010, 1}, {2, 0, 0x100, 0}, {3, 0, 0x001, 0}, {0, 1, 0x004, 1},
        {0, 1, 0x001, 0},
    };
    for (const Case& c : cases) {
        set_interface(0, c.prompt, c.pressed, c.scheme);
        EXPECT_EQ(Message::CheckAdvanceInput(), c.advances) << int(c.scheme) << " " << c.pressed;
    }
}

TEST_F(TextBox, TheObjectMessageMap) {
    for (int i = 0; i < 98; ++i) {
        g_pairs[2 * i] = u16(10 * i + 10);
        g_pairs[2 * i + 1] = u16(1000 + 100 * i);
    }
    struct Case { u16 in, out; };
    for (const Case c : {Case{10, 1000}, Case{13, 1003}, Case{25, 1105}, Case{5, 5}, Case{975, 10605}, Case{969, 10509}, Case{985, 985}})
        EXPECT_EQ(ObjMsg_ReverseLookup(c.in), c.out) << c.in;
}

// Damaged banks: every byte may change; opening and drawing a message reads
// only inside the file (a heap block of exactly its size, watched by
// AddressSanitizer), and a message always stops.
TEST_F(TextBox, DamagedBanksNeverReadOutsideTheFile) {
    const std::vector<u8> text = {10, 11, 254, 7, 1, 0, 0, 0, 50, 253, 254, 5, 3, 0, 1, 254, 5, 2, 0, 1, 12, 255};
    const std::vector<u8> pristine = make_bank({{255}, text, {1, 2, 253, 3, 255}}, 96, 3);
    std::mt19937 rng(37);
    testing::internal::CaptureStderr();
    for (int copy = 0; copy < 1000; ++copy) {
        std::vector<u8> damaged = pristine;
        const int hits = 1 + int(rng() % 6);
        for (int h = 0; h < hits; ++h) damaged[rng() % damaged.size()] = u8(rng());
        if (rng() % 8 == 0) damaged.resize(rng() % damaged.size());
        g_bank.assign(damaged.begin(), damaged.end());
        g_bank.shrink_to_fit();
        publish_message_bank(g_bank);
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
        Message::Open(u16(rng() % 3));
        for (int n = 0; n < 64; ++n) {
            message_box_state().state = 1;
            Text::DrawLine();
            Text::BlitLineGlyphs(text_state().tiles);
            if (message_box_state().state >= 4) break;
        }
        Text_BeginMessage(u16(rng() % 3));
    }
    testing::internal::GetCapturedStderr();
    SUCCEED();
}

// A sub-screen line composed straight from engine-A BG3's font sheet
// (+0x8000: 16 cells of two tiles a row of 32 tiles, the lower halves a row
// of tiles on; the line takes each cell's left tile) and centred in 8 tiles.
TEST_F(TextBox, ASubScreenLineIsComposedFromTheMainFont) {
    // Widths of the second table are 8: three glyphs make 24 pixels; the start
    // phase is ((-24 >> 1) - 32) & 7 = 4, so the line spans 28 pixels, 4 tiles.
    for (u8 c : {u8(1), u8(2), u8(17)}) {
        const u32 cell = (u32(c / 16) * 64 + u32(c % 16) * 2) * 32u;
        g_chars[0][0x8000 + cell] = marker(c);                    // top half, row 0, pixel 0
        g_chars[0][0x8000 + cell + 32 * 32 + 7 * 4] = marker(c);  // bottom half, row 7
        g_chars[0][0x8000 + cell + 32] = u8(0xF0);                // the cell's right tile: not read
    }
    g_bank = make_bank({{1, 2, 17, 255}}, 64, 1);
    publish_message_bank(g_bank);
    Text_BeginMessage(0);  // sets the entry up (and draws it the other way first)
    g_chars[3].assign(0x10000, 0);
    text_state().tileCounter = 10;
    EXPECT_EQ(Text::DrawMessageLine(100, 8), 8u);
    EXPECT_EQ(text_state().tileCounter, 18);
    const u16* map = reinterpret_cast<const u16*>(g_screen[3].data());
    // Placed at 100 + ((8 - 3) >> 1) = 102: top tiles 522.., bottom 526..
    EXPECT_EQ(map[102], 522);
    EXPECT_EQ(map[105], 525);
    EXPECT_EQ(map[102 + 32], 526);
    auto pixel = [](u32 tile, u32 row, u32 x) {
        const size_t at = 0x4000 + size_t(10 + tile) * 32 + row * 4;
        const u32 w = g_chars[3][at] | g_chars[3][at + 1] << 8 | g_chars[3][at + 2] << 16 | u32(g_chars[3][at + 3]) << 24;
        return (w >> (4 * x)) & 15;
    };
    // Glyph starts at pixels 4, 12 and 20: tile 0 x 4, tile 1 x 4, tile 2 x 4.
    EXPECT_EQ(pixel(0, 0, 4), marker(1));
    EXPECT_EQ(pixel(1, 0, 4), marker(2));
    EXPECT_EQ(pixel(2, 0, 4), marker(17));
    EXPECT_EQ(pixel(4 + 2, 7, 4), marker(17));  // the bottom row of tiles
    EXPECT_EQ(pixel(0, 0, 0), 0u);
}

namespace {

TEST_F(TextBox, TheWindowOpensThenClosesAndHandsTheRegistersBackToTheShadows) {
    std::vector<std::vector<u8>> texts(42, std::vector<u8>{1, 255});
    g_bank = make_bank(texts, 64, 2);
    publish_message_bank(g_bank);
    display_shadow(0) = 0x0100;  // BG0 shown before the box
    text_flags_word() = 0x80000005u;
    display_register_shadows(0) = {0x1234, 0x0A0B, 0x0003, 0x3F1F, 0x001D};
    Message::Open(41);
    ASSERT_NE(display_shadow(0) & 0x0800, 0u) << "the box's layer shown";
    int frames = 0;
    while (Text::AnimateWindow() == 0 && ++frames < 64) {
    }
    ASSERT_LT(frames, 64) << "the window never opened";
    const TextState& t = text_state();
    EXPECT_EQ(t.left, t.boxX);
    EXPECT_EQ(t.top, t.boxY);
    EXPECT_EQ(text_flags_word(), 0x80000005u) << "still shown while open";

    text_state().closing = 1;
    frames = 0;
    while (text_state().closing && ++frames < 64) EXPECT_EQ(Text::AnimateWindow(), 0u);
    ASSERT_LT(frames, 64) << "the window never closed";
    EXPECT_TRUE(t.left >= t.centreX || t.top >= t.centreY);
    EXPECT_EQ(text_flags_word(), 0x00000005u) << "the shown bit alone cleared";
    EXPECT_EQ(t.opening, 0);
    EXPECT_EQ(display_shadow(0), 0x0100) << "the box's layer taken off the shadow";
    const u32 control = u32(io_read(0x04000000, 4));
    EXPECT_EQ(control & 0xFF00u, 0x0100u) << "BG enable and window bits from the shadow: window 0 off";
    EXPECT_EQ(io_read(0x04000050, 2), 0x1234u);
    EXPECT_EQ(io_read(0x04000052, 2), 0x0A0Bu);
    EXPECT_EQ(io_read(0x04000054, 2), 0x0003u);
    EXPECT_EQ(io_read(0x04000048, 2), 0x3F1Fu);
    EXPECT_EQ(io_read(0x0400004A, 2), 0x001Du);
    display_register_shadows(0) = {};
    display_shadow(0) = 0;
}

}  // namespace

namespace {

// The bytes of text line `line` of a box `tiles` wide on a layer.
std::vector<u8> line_bytes(int layer, int line, int tiles) {
    const auto at = g_chars[layer].begin() + 0x4000 + line * tiles * 64;
    return std::vector<u8>(at, at + tiles * 64);
}

TEST_F(TextBox, ScrollingUpMovesEveryLineUpAndBringsThreePendingGlyphsIntoTheBottomLine) {
    TextState& t = text_state();
    t.tiles = 4;
    t.linesPerBox = 3;
    for (int line = 0; line < 3; ++line)
        std::memset(&g_chars[0][0x4000 + line * 4 * 64], 0x11 * (line + 1), 4 * 64);
    std::memset(&g_chars[0][0x4000 + 3 * 4 * 64], 0x77, 64);  // past the box: untouched
    // Five pending glyphs at 0, 6, 13, 21 and 26 pixels (widths 6, 7, 8, 5, 6).
    for (u8 c : {1, 2, 3, 4, 5}) Text::LoadGlyph(c);
    ASSERT_EQ(t.glyphCount, 5);

    Text::ScrollBoxUp();
    EXPECT_EQ(line_bytes(0, 0, 4), std::vector<u8>(256, 0x22));
    EXPECT_EQ(line_bytes(0, 1, 4), std::vector<u8>(256, 0x33));
    const std::vector<Placement> first = {{2, 0, marker(1)}, {2, 6, marker(2)}, {2, 13, marker(3)}};
    std::vector<Placement> top = read_placements(0, 3, 4, false), bottom = read_placements(0, 3, 4, true);
    std::erase_if(top, [](const Placement& p) { return p.line < 2; });
    std::erase_if(bottom, [](const Placement& p) { return p.line < 2; });
    EXPECT_EQ(top, first);
    EXPECT_EQ(bottom, first) << "both tile rows of each glyph";
    EXPECT_EQ(t.pendingRead, 3);
    EXPECT_EQ(g_chars[0][0x4000 + 3 * 4 * 64], 0x77);

    Text::ScrollBoxUp();
    top = read_placements(0, 3, 4, false);
    std::erase_if(top, [](const Placement& p) { return p.line == 0; });
    const std::vector<Placement> both = {{1, 0, marker(1)}, {1, 6, marker(2)}, {1, 13, marker(3)},
                                         {2, 21, marker(4)}, {2, 26, marker(5)}};
    EXPECT_EQ(top, both) << "the first three moved up, the last two came in below";
    EXPECT_EQ(t.pendingRead, 6);
    // Nothing is left pending: the next scroll brings in an empty line.
    Text::ScrollBoxUp();
    EXPECT_EQ(line_bytes(0, 2, 4), std::vector<u8>(256, 0));
}

TEST_F(TextBox, TheSubScreenBoxScrollsOnItsOwnLayerAndAHugeBoxStaysInsideTheMemory) {
    TextState& t = text_state();
    t.subScreen = 1;
    t.tiles = 2;
    t.linesPerBox = 2;
    std::memset(&g_chars[1][0x4000 + 2 * 64], 0x5A, 2 * 64);
    const std::vector<u8> engine_a(g_chars[0].begin(), g_chars[0].end());
    Text::ScrollBoxUp();
    EXPECT_EQ(line_bytes(1, 0, 2), std::vector<u8>(128, 0x5A));
    EXPECT_EQ(line_bytes(1, 1, 2), std::vector<u8>(128, 0));
    EXPECT_TRUE(std::equal(engine_a.begin(), engine_a.end(), g_chars[0].begin())) << "engine A untouched";

    // 255 lines of 255 tiles are far more than the layer holds: only the lines
    // that fit move (AddressSanitizer checks the bounds).
    t.subScreen = 0;
    t.tiles = 255;
    t.linesPerBox = 255;
    g_chars[0].assign(0x4000 + 3 * 255 * 64 + 100, 0);
    std::memset(&g_chars[0][0x4000 + 255 * 64], 0x42, 255 * 64);
    Text::ScrollBoxUp();
    EXPECT_EQ(line_bytes(0, 0, 255), std::vector<u8>(255 * 64, 0x42));
    t.tiles = 0;
    Text::ScrollBoxUp();  // an empty box scrolls nothing
}

}  // namespace

namespace {

TEST_F(TextBox, OpeningSetsTheTextLayersScrollPairInTheOffsetCache) {
    g_bank = make_bank({{1, 255}}, 64, 2);  // 8 tiles wide
    publish_message_bank(g_bank);
    struct Case {
        u8 vs_mode;
        s16 x, y;
    };
    // The plain box at (16, 100); a versus box of mode 2 at y 160, of mode 1
    // at 92 less its two lines.
    for (const Case c : {Case{0, -16, 4 - 100}, Case{2, -88, 8 - 160}, Case{1, -88, 4 - (92 - 8 * 2)}}) {
        SCOPED_TRACE(int(c.vs_mode));
        for (int i = 0; i < kBgOffsetPairs; ++i) bg_offset_cache()[i] = {77, 77};
        set_interface(c.vs_mode, 0, 0, 0);
        Message::Open(0);
        EXPECT_EQ(bg_offset_cache()[1].x, c.x);
        EXPECT_EQ(bg_offset_cache()[1].y, c.y);
        EXPECT_EQ(bg_offset_cache()[0].x, 77) << "the other layers' pairs stay";
        EXPECT_EQ(bg_offset_cache()[2].x, 77);
    }
    BgOffsetCache::SetA(1, 2);
    BgOffsetCache::SetC(-3, 4);
    EXPECT_EQ(bg_offset_cache()[0].y, 2);
    EXPECT_EQ(bg_offset_cache()[2].x, -3);
}

}  // namespace

namespace {

TEST_F(TextBox, SixteenScrollStepsMoveTheBoxUpByOneLineAsScrollingUpDoes) {
    TextState& t = text_state();
    t.tiles = 3;
    t.linesPerBox = 3;
    // Every word of the box distinct.
    for (u32 i = 0; i < 3 * 3 * 64; ++i) g_chars[0][0x4000 + i] = u8(i * 7 + 1);
    const std::vector<u8> before(g_chars[0].begin() + 0x4000, g_chars[0].begin() + 0x4000 + 3 * 3 * 64);
    auto word = [&](const auto& m, size_t at) {
        return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | u32(m[at + 3]) << 24;
    };
    // One step: pixel row 7 of the first tile takes row 0 of the tile below it
    // (one tile row on), row 0 takes row 1.
    Text::ScrollLineStep();
    EXPECT_EQ(word(g_chars[0], 0x4000 + 0), word(before, 4));
    EXPECT_EQ(word(g_chars[0], 0x4000 + 28), word(before, 3 * 32));
    EXPECT_EQ(word(g_chars[0], 0x4000 + 32 + 28), word(before, 4 * 32)) << "the second column alike";
    // The bottom pixel row (row 7 of the last tile row) is cleared.
    EXPECT_EQ(word(g_chars[0], 0x4000 + (5 * 3 + 2) * 32 + 28), 0u);
    for (int step = 1; step < 16; ++step) Text::ScrollLineStep();
    const std::vector<u8> stepped(g_chars[0].begin() + 0x4000, g_chars[0].begin() + 0x4000 + 3 * 3 * 64);

    // The same box scrolled up at once, with nothing pending.
    std::copy(before.begin(), before.end(), g_chars[0].begin() + 0x4000);
    t.glyphCount = 0;
    Text::ScrollBoxUp();
    const std::vector<u8> at_once(g_chars[0].begin() + 0x4000, g_chars[0].begin() + 0x4000 + 3 * 3 * 64);
    EXPECT_EQ(stepped, at_once);
    EXPECT_EQ(std::vector<u8>(stepped.begin(), stepped.begin() + 192), std::vector<u8>(before.begin() + 192, before.begin() + 384));
}

}  // namespace

namespace {

// A message of four lines in a box of two: the first page is copied line by
// line into the box; after the player's advance the second page's lines each
// scroll the box up by one line over 16 steps of the box's own step, the new
// line rising in from the bottom, until the message ends. Everything runs
// through Message::Open, the window's opening and the step, as in the game.
TEST_F(TextBox, ThePageAfterTheFirstScrollsItsLinesInAndEnds) {
    // Widths 5 + code % 4: codes 4 and 8 are 5 pixels wide.
    g_bank = make_bank({{4, 8, 253, 12, 16, 253, 20, 24, 253, 28, 32, 255}}, 32, 2);  // 4 tiles
    publish_message_bank(g_bank);
    set_box_input(0x80, 2);  // the player may advance the box; a frame step of 2
    MessageBoxState& s = message_box_state();
    s.scroll_counter = 16;  // left over from an earlier box: the open starts afresh
    Message::Open(0);
    int frames = 0;
    while (Text::AnimateWindow() == 0 && ++frames < 64) {
    }
    ASSERT_EQ(s.state, 7) << "the first page waits at its end";
    auto line = [](int n, u8 a, u8 b) { return std::vector<Placement>{{n, 0, marker(a)}, {n, 5, marker(b)}}; };
    auto box_lines = [&](bool bottom) { return read_placements(0, 2, 4, bottom); };
    std::vector<Placement> want = line(0, 4, 8);
    for (const Placement& p : line(1, 12, 16)) want.push_back(p);
    EXPECT_EQ(box_lines(false), want);
    EXPECT_EQ(s.scroll_counter, 0) << "nothing scrolled on the first page";

    // The player's button: the page advances.
    set_pressed(0x001);
    message_box_next(nullptr);
    set_pressed(0);
    ASSERT_EQ(s.state, 1);
    EXPECT_EQ(s.new_page, 1);
    EXPECT_EQ(s.page_line_count, 0);

    // Each of the page's two lines: drawn, then 16 scroll steps, the last of
    // which draws the next line (or finds the message's end).
    std::vector<int> scroll_steps;
    std::vector<std::vector<Placement>> after_scroll;
    int steps = 0;
    int scrolling = 0;
    while (s.state < 4 && steps < 200) {
        const u8 before = s.state;
        message_box_next(nullptr);
        ++steps;
        if (before == 3) ++scrolling;
        // A scroll is done when its 16th step has drawn the next line (which
        // may start the next scroll) or found the end.
        const bool scroll_done = before == 3 && (s.state != 3 || s.scroll_counter == 0);
        if (scroll_done) {
            scroll_steps.push_back(scrolling);
            scrolling = 0;
            after_scroll.push_back(box_lines(false));
        }
    }
    EXPECT_EQ(s.state, 8) << "the message ends on the second page";
    EXPECT_EQ(steps, 1 + 16 + 16);
    EXPECT_EQ(scroll_steps, (std::vector<int>{16, 16}));
    ASSERT_EQ(after_scroll.size(), 2u);
    // After the first scroll: the first page's second line on top, the third
    // line below it; after the second: the third and the fourth.
    want = line(0, 12, 16);
    for (const Placement& p : line(1, 20, 24)) want.push_back(p);
    EXPECT_EQ(after_scroll[0], want);
    want = line(0, 20, 24);
    for (const Placement& p : line(1, 28, 32)) want.push_back(p);
    EXPECT_EQ(after_scroll[1], want);
    EXPECT_EQ(box_lines(true), want) << "both tile rows of each line";
    EXPECT_EQ(s.page_line_count, 2);

    // The player closes the last page.
    set_pressed(0x001);
    message_box_next(nullptr);
    EXPECT_EQ(s.state, 9);
    EXPECT_EQ(s.answered, 1);

    // The next message starts on its first page again: its lines are copied.
    Message::Open(0);
    EXPECT_EQ(s.new_page, 0);
    EXPECT_EQ(text_state().remembered, 7);
}

// The ending's texts on the sub screen's BG0, whose map shows its 1024 tiles
// in order: message 590 + n, each line centred in 256 pixels, two tile rows a
// line, the lines centred about tile row 12; the characters are cleared first.
TEST_F(TextBox, AnEndingTextIsCentredOnTheSubScreensPlainMap) {
    std::vector<std::vector<u8>> texts(592, std::vector<u8>{255});
    texts[591] = {10, 11, 253, 12, 255};
    g_bank = make_bank(texts, 0, 2);
    publish_message_bank(g_bank);
    g_chars[3].assign(0x9000, 0xFF);
    ending_text_print(1);
    // Every glyph is 8 wide on the sub screen: 16 pixels, then 8.
    std::vector<Placement> found;
    for (int line = 0; line < 2; ++line)
        for (int x = 0; x < 256; ++x)
            for (bool bottom : {false, true}) {
                const int tile = (10 + 2 * line + (bottom ? 1 : 0)) * 32 + x / 8;
                const size_t row = size_t(tile) * 32 + (bottom ? 7 * 4 : 0);
                const u32 word = g_chars[3][row] | g_chars[3][row + 1] << 8 | g_chars[3][row + 2] << 16 |
                                 u32(g_chars[3][row + 3]) << 24;
                const u8 v = (word >> (4 * (x & 7))) & 15;
                if (v && !bottom) found.push_back({line, x, v});
            }
    const std::vector<Placement> want = {{0, 120, marker(10)}, {0, 128, marker(11)}, {1, 124, marker(12)}};
    EXPECT_EQ(found, want);
    size_t set = 0;
    for (size_t b = 0; b < 0x8000; ++b) set += g_chars[3][b] != 0;
    EXPECT_LE(set, 3u * 2u * 4u) << "the rest of the 32 KB is cleared";
    EXPECT_EQ(g_chars[3][0x8000], 0xFF) << "32 KB and no more";
}

// The cutscene's letter: message 0 on engine A's BG3 in a block of tiles from
// 512 one row down and one column in, 9/8 of the message's width (64 pixels:
// 9 tiles), its page printed, BG3 shown at the offset (-17, -60).
TEST_F(TextBox, TheLetterPrintsMessageZeroInABlockAWidthAndAnEighthWide) {
    g_bank = make_bank({{10, 11, 253, 12, 255}}, 64, 2);
    publish_message_bank(g_bank);
    g_screen[0].assign(2048, 0x11);
    display_shadow(0) = 0;
    cutscene_letter_print();
    const std::vector<Placement> want = {{0, 0, marker(10)}, {0, 7, marker(11)}, {1, 0, marker(12)}};
    EXPECT_EQ(read_placements(0, 2, 9, false), want);
    const u16* map = reinterpret_cast<const u16*>(g_screen[0].data());
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 9; ++col) EXPECT_EQ(map[33 + row * 32 + col], 512 + row * 9 + col) << row << "," << col;
    EXPECT_EQ(map[33 + 9], 767);
    EXPECT_EQ(map[33 + 4 * 32], 767);
    EXPECT_EQ(map[32], 767);
    EXPECT_GE(message_box_state().state, 7) << "its page printed";
    EXPECT_EQ(bg_offset_cache()[1].x, -17);
    EXPECT_EQ(bg_offset_cache()[1].y, -60);
    EXPECT_NE(display_shadow(0) & 0x0800, 0);
}

}  // namespace
