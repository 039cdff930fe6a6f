// Message banks: a message opened in the main box, its lines drawn and copied
// into the layer, the box scrolled, and the sub-screen texts, all read only inside the file (the
// bank is a heap block of exactly its size).
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosting/message/message_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/text_font_fixture.h"

namespace {

std::vector<u8> g_bank;
std::vector<u8> g_chars[4], g_screen[4];
std::vector<u8> g_font(kTextFontBytes, 0x11);
u8 g_widths[256];
const u8 g_digits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const u8 g_symbols[4] = {20, 22, 24, 26};
const u16 g_places[3] = {100, 10, 1};

}  // namespace

MessageBank message_bank() { return {g_bank.data(), u32(g_bank.size()), 16, 0}; }
TextMemory text_layer_chars(int layer) { return {g_chars[layer].data(), u32(g_chars[layer].size())}; }
TextMemory text_layer_screen(int layer) { return {g_screen[layer].data(), u32(g_screen[layer].size())}; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 16)) return 0;
    fuzz_console_up();
    place_text_font(g_font.data(), u32(g_font.size()));
    for (int c = 0; c < 256; ++c) g_widths[c] = u8(1 + c % 9);
    fuzz_data_bind("text.widths.main", g_widths, sizeof g_widths);
    fuzz_data_bind("text.widths.sub", g_widths, sizeof g_widths);
    fuzz_data_bind("text.digit_glyphs", g_digits, sizeof g_digits);
    fuzz_data_bind("text.symbol_glyphs", g_symbols, sizeof g_symbols);
    fuzz_data_bind("text.place_values", g_places, sizeof g_places);
    for (int i = 0; i < 4; ++i) {
        g_chars[i].assign(0x10000, 0);
        g_screen[i].assign(2048, 0);
    }
    g_bank.assign(data, data + size);
    g_bank.shrink_to_fit();
    for (u16 id = 0; id < 3; ++id) {
        text_state() = TextState{};
        message_box_state() = MessageBoxState{};
        Message::Open(id);
        for (int n = 0; n < 64 && message_box_state().state < 4; ++n) {
            message_box_state().state = 1;
            Text::DrawLine();
            Text::BlitLineGlyphs(text_state().tiles);
            if (text_state().glyphCount > kLineCells) fuzz_finding("a line holds more glyph cells than its buffer");
        }
        // The box's geometry comes from the bank: its scrolls stay inside the layer.
        Text::ScrollLineStep();
        Text::ScrollBoxUp();
    }
    Text_BeginMessage(1);
    Text::DrawMessageLine(100, 8);
    return 0;
}
