// The boot scene's erase dialog text on a synthetic message bank and font:
// where the question's line and the two button captions land in the sub
// screen's text map, the later messages two rows higher and without captions
// when asked so, and a map cleared to the blank tile everywhere else.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "qvo/io/io.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/scenes/scenes_services.h"
#include "tests/support/message_bank_publish.h"
#include "tests/support/text_data.h"
#include "tests/support/text_font_fixture.h"
#include "tests/support/text_layers.h"

namespace {

std::vector<u8> g_font(kTextFontBytes, 0x11);
u8 g_widths[256];
const u32 g_masks[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
const u8 g_digits[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
const u8 g_symbols[2] = {30, 40};
const u16 g_places[3] = {100, 10, 1};
const LayerBytes g_chars = layer_chars(3), g_screen = layer_screen(3);
std::vector<u8> g_bank;

// A bank of `count` messages (header: text base at 4, count at 8; entries
// from 16; texts from 40 on), each one line of three glyphs; ends in 255.
std::vector<u8> make_bank(u32 count) {
    std::vector<u8> b(16 + 8 * count, 0);
    b[8] = u8(count);
    b[9] = u8(count >> 8);
    const size_t text_start = (b.size() + 3) & ~size_t(3);
    const u32 base = u32(text_start - 40);
    b[4] = u8(base);
    b[5] = u8(base >> 8);
    b.resize(text_start, 0);
    for (u32 i = 0; i < count; ++i) {
        const u32 off = u32(b.size() - text_start);
        u8* e = &b[16 + 8 * i];
        e[0] = u8(off);
        e[1] = u8(off >> 8);
        e[2] = u8(off >> 16);
        e[4] = 176;
        e[6] = 1;
        for (u8 c : {u8(1 + i % 50), u8(2 + i % 50), u8(3 + i % 50), u8(255)}) b.push_back(c);
    }
    return b;
}

}  // namespace

namespace {
// The text tables, bound under their keys.
struct BootDialogTextTables {
    TestGameData data;
    BootDialogTextTables() { bind_text_tables(data, {{g_widths, g_widths}, g_masks, g_digits, g_symbols, 2, g_places, nullptr}); }
} g_boot_dialog_text_tables;
}  // namespace
namespace {

u16 map_at(u32 i) { return u16(g_screen[2 * i] | g_screen[2 * i + 1] << 8); }

// The map entries that are not the blank tile.
std::set<u32> written() {
    std::set<u32> s;
    for (u32 i = 0; i < 1024; ++i)
        if (map_at(i) != 767) s.insert(i);
    return s;
}
bool any_in(const std::set<u32>& s, u32 from, u32 count) {
    for (u32 i = from; i < from + count; ++i)
        if (s.count(i)) return true;
    return false;
}

struct BootDialog : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        text_layers_place();
        place_text_font(g_font.data(), u32(g_font.size()));
        for (u8& w : g_widths) w = 6;
        g_bank = make_bank(700);
        publish_message_bank(g_bank);
        std::fill(g_screen.begin(), g_screen.end(), 0x5A);  // whatever the layer held
        std::fill(g_chars.begin(), g_chars.end(), 0xA5);
        text_state() = TextState{};
    }
};

struct DialogCase {
    const char* name;
    int message;
    bool buttons;
    u32 line_at;  // the message's first map entry row start
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

const DialogCase kCases[] = {
    {"the first question with its buttons", 666, true, 261},
    {"the second question with its buttons", 667, true, 197},
    {"the erasing message alone", 668, false, 197},
    {"the erased message alone", 669, false, 197},
};

class BootDialogText : public BootDialog, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(BootDialogText, TheLinesAndCaptionsLandInTheirMapRowsAndTheRestIsBlank) {
    const DialogCase& c = GetParam();
    boot_dialog_message(c.message, c.buttons);
    EXPECT_EQ(text_state().subScreen, 1) << "the sub screen's text";
    const std::set<u32> s = written();
    // The line: 22 tiles (176 pixels) in two map rows from its position.
    for (u32 i = 0; i < 22; ++i) {
        EXPECT_TRUE(s.count(c.line_at + i)) << "top row, tile " << i;
        EXPECT_TRUE(s.count(c.line_at + 32 + i)) << "bottom row, tile " << i;
    }
    EXPECT_EQ(any_in(s, 645, 10), c.buttons) << "the yes caption";
    EXPECT_EQ(any_in(s, 657, 10), c.buttons) << "the no caption";
    // The line draw also lays out the (empty) line after the message's last.
    for (u32 i : s) {
        const bool in_line = i >= c.line_at && i < c.line_at + 128 && (i - c.line_at) % 32 < 22;
        const bool in_captions = c.buttons && ((i >= 645 && i < 667) || (i >= 677 && i < 699));
        EXPECT_TRUE(in_line || in_captions) << "map entry " << i << " holds " << map_at(i);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, BootDialogText, ::testing::ValuesIn(kCases));

TEST_F(BootDialog, WithoutTheMessageTheLayerIsLeftBlank) {
    g_bank = make_bank(600);  // the dialog's messages are past this bank
    publish_message_bank(g_bank);
    boot_dialog_message(666, true);
    EXPECT_TRUE(written().empty());
    for (u32 i = 0x4000; i < 0x6000; ++i) ASSERT_EQ(g_chars[i], 0) << "character byte " << i;
    EXPECT_EQ(g_chars[0x6000], 0xA5) << "8 KB cleared and no more";
}

}  // namespace
