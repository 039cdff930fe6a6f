// The centred message box on a synthetic message bank: its layout from the
// message's width and lines (the left edge's quotient truncated toward zero),
// the text layer's map and scroll, the first page drawn, window 0 and the
// darkened scene; a message the bank lacks opens nothing; the box's step runs
// while it is open, and its close clears the open flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/text_font_fixture.h"
#include "tests/support/text_layers.h"

namespace {

std::vector<u8> g_font(kTextFontBytes, 0);
u8 g_widths[256];
const u32 g_masks[16] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
const u8 g_digits[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
const u8 g_symbols[2] = {30, 40};
const u16 g_places[3] = {100, 10, 1};
const LayerBytes g_chars[4] = {layer_chars(0), layer_chars(1), layer_chars(2), layer_chars(3)};
const LayerBytes g_screen[4] = {layer_screen(0), layer_screen(1), layer_screen(2), layer_screen(3)};
std::vector<u8> g_bank;
// The text tables, bound under their keys as a cartridge binds them.
struct StartBoxTables {
    TestGameData data;
    StartBoxTables() {
        data.bind("text.widths.main", g_widths)
            .bind("text.widths.sub", g_widths)
            .bind("text.colour_masks", g_masks)
            .bind("text.digit_glyphs", g_digits)
            .bind("text.symbol_glyphs", g_symbols)
            .bind("text.place_values", g_places);
    }
} g_start_box_tables;

// One message: the header (text base at 4, count at 8), its entry at 16
// (offset 0, width, lines), its text at 40.
std::vector<u8> one_message(u16 width, u8 lines, const std::vector<u8>& text) {
    std::vector<u8> b(40, 0);
    b[8] = 1;
    b[16 + 4] = u8(width);
    b[16 + 5] = u8(width >> 8);
    b[16 + 6] = lines;
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

u16 reg16(u32 a) { return u16(io_read(a, 2)); }

}  // namespace


namespace {

struct MessageBox : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        io_write(0x04000000, 0, 4);
        text_layers_place();
        for (int i = 0; i < 4; ++i) {
            g_chars[i].assign(0x10000, 0xAA);
            g_screen[i].assign(2048, 0x55);
        }
        // The font lies in the characters' first 17 KiB; the byte below the
        // box's characters marks where the clear must stop.
        place_text_font(g_font.data(), u32(g_font.size()));
        g_chars[0][0x3FFF] = 0xAA;
        for (int c = 0; c < 256; ++c) g_widths[c] = 6;
        text_flags_word() = 0;
        display_shadow(0) = 0x0300;  // BG0 and BG1 shown
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
        const MessageBoxOpenWords w = message_box_open_words();
        *w.timer = 0;
        *w.open[0] = *w.open[1] = 0;
    }
    static u16 map_entry(u32 i) { return u16(g_screen[0][2 * i] | g_screen[0][2 * i + 1] << 8); }
};

TEST_F(MessageBox, TheLayoutFromWidthAndLines) {
    struct Case {
        u32 width, lines;
        s32 columns, left, top;
    };
    const Case cases[] = {
        {64, 2, 9, 80, 48},    {0, 1, 0, 120, 56},  {8, 3, 2, 112, 40},
        {232, 1, 33, -8, 56},  // (30 - 33) / 2 is -1: toward zero, not -2
        {240, 4, 34, -16, 32},
    };
    for (const Case& k : cases) {
        const MessageBoxLayout l = message_box_layout(k.width, k.lines);
        EXPECT_EQ(l.columns, k.columns) << k.width;
        EXPECT_EQ(l.left, k.left) << k.width;
        EXPECT_EQ(l.top, k.top) << k.lines;
    }
}

TEST_F(MessageBox, OpeningLaysTheBoxOutDrawsThePageAndDarkensTheScene) {
    g_bank = one_message(64, 2, {10, 11, 255});
    publish_message_bank(g_bank);
    StartMessageBox(0);
    // The open words and the text box.
    const MessageBoxOpenWords w = message_box_open_words();
    EXPECT_EQ(*w.timer, 60);
    EXPECT_EQ(*w.open[0], 1);
    EXPECT_EQ(*w.open[1], 1);
    EXPECT_EQ(text_state().id, 0);
    EXPECT_GE(message_box_state().state, 4) << "the first page is drawn";
    // The map: glyph tiles 512... from entry 33, 9 a row, rows 32 apart; the
    // rest blank.
    for (u32 i = 0; i < 1024; ++i) {
        const u32 row = i / 32, col = i % 32;
        u16 expected = 767;
        if (row >= 1 && row <= 4 && col >= 1 && col <= 9) expected = u16(512 + (row - 1) * 9 + (col - 1));
        ASSERT_EQ(map_entry(i), expected) << "entry " << i;
    }
    // The characters: 8 KB from 16 KB on cleared (the drawn glyphs aside),
    // nothing outside.
    EXPECT_EQ(g_chars[0][0x3FFF], 0xAA);
    EXPECT_EQ(g_chars[0][0x6000], 0xAA);
    EXPECT_EQ(g_chars[0][0x5FFF], 0);
    // The scroll: (-left, 4 - top).
    EXPECT_EQ(bg_offset_cache()[1].x, -80);
    EXPECT_EQ(bg_offset_cache()[1].y, 4 - 48);
    // Window 0 from the centre point; inside the shown layers and the text
    // layer with effects, outside BG0-2 and sprites without.
    EXPECT_EQ(reg16(0x04000040), 127 << 8 | 128);
    EXPECT_EQ(reg16(0x04000044), 67 << 8 | 68);
    EXPECT_EQ(reg16(0x04000048), 0x03 | 0x08 | 0x20);
    EXPECT_EQ(reg16(0x0400004A), 0x17);
    EXPECT_EQ(reg16(0x04000050), 0x03 | 0x20 | 0xC0) << "darkened: the shown layers and the backdrop";
    EXPECT_EQ(reg16(0x04000054), 8);
    const u32 control = u32(io_read(0x04000000, 4));
    EXPECT_EQ(control & 0xE000, 0x2000u) << "window 0 on, window 1 and the sprite window off";
    EXPECT_EQ(control & 0x1F00, 0x0B00u) << "the text layer joins the shown layers";
    EXPECT_TRUE(text_flags_word() & 0x80000000u);
}

TEST_F(MessageBox, ItsStepRunsWhileTheBoxIsOpenAndTheCloseClearsTheOpenFlag) {
    EXPECT_FALSE(MessageBox_Step()) << "no box is open";
    EXPECT_EQ(message_box_state().state, 0) << "no step ran";
    g_bank = one_message(64, 2, {10, 11, 255});
    publish_message_bank(g_bank);
    StartMessageBox(0);
    ASSERT_EQ(message_box_state().state, kMessageLastPage);
    EXPECT_TRUE(MessageBox_Step()) << "the last page waits for the player";
    EXPECT_TRUE(MessageBox_Step());
    EXPECT_EQ(message_box_state().state, kMessageLastPage);
    message_box_state().advance_request = 1;
    EXPECT_FALSE(MessageBox_Step()) << "closed";
    EXPECT_EQ(message_box_state().state, kMessageClosed);
    EXPECT_EQ(message_box_state().answered, 1);
    EXPECT_EQ(*message_box_open_words().open[0], 0);
    // The Stage frame's step is the box's: a box opened again closes through it.
    StartMessageBox(0);
    message_box_step();
    EXPECT_EQ(*message_box_open_words().open[0], 1);
    message_box_state().advance_request = 1;
    message_box_step();
    EXPECT_EQ(message_box_state().state, kMessageClosed);
    EXPECT_EQ(*message_box_open_words().open[0], 0);
}

TEST_F(MessageBox, AMessageTheBankLacksOpensNothing) {
    g_bank = one_message(64, 2, {10, 255});
    publish_message_bank(g_bank);
    testing::internal::CaptureStderr();
    StartMessageBox(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[message] box 1"), std::string::npos);
    EXPECT_EQ(*message_box_open_words().timer, 0);
    EXPECT_EQ(map_entry(33), 0x5555);
    EXPECT_EQ(text_flags_word(), 0u);
    // An entry past the file's end.
    g_bank.assign(20, 0);
    g_bank[8] = 1;
    publish_message_bank(g_bank);
    testing::internal::CaptureStderr();
    StartMessageBox(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("past the message file"), std::string::npos);
    EXPECT_EQ(*message_box_open_words().timer, 0);
}

}  // namespace
