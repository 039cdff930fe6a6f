// The message-box printer's bank: every message laid out line by line and
// flushed, measured, centred on the sub screen, put on the sub text line and
// printed whole into a box, all read only inside the bank (a heap block of
// exactly its size) and written only inside the memory the lines go to.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "src/message/text_box_printer.h"
#include "src/message/text_services.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<u8> g_bank;
u8 g_narrow[256], g_wide[256];
u32 g_masks[16];
const u8 g_icons[3] = {10, 20, 30};
const u8 g_digits[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
u16 g_codes[2][256];

// The printer's tables under their keys, the input as every language's bank.
void bind_tables() {
    for (DataKeyFor<void> key : {DataKeyFor<void>("printer.banks.language_5"), DataKeyFor<void>("printer.banks.language_4"),
                                 DataKeyFor<void>("printer.banks.language_3"), DataKeyFor<void>("printer.banks.language_2"),
                                 DataKeyFor<void>("printer.banks.default")})
        fuzz_data_bind(key, g_bank.data(), g_bank.size());
    fuzz_data_bind("printer.widths.narrow", g_narrow, sizeof g_narrow);
    fuzz_data_bind("printer.widths.wide", g_wide, sizeof g_wide);
    fuzz_data_bind("printer.colour_masks", g_masks, sizeof g_masks);
    fuzz_data_bind("printer.icon_glyphs", g_icons, sizeof g_icons);
    fuzz_data_bind("printer.digit_glyphs", g_digits, sizeof g_digits);
    fuzz_data_bind("printer.char_codes.first", g_codes[0], sizeof g_codes[0]);
    fuzz_data_bind("printer.char_codes.second", g_codes[1], sizeof g_codes[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 16)) return 0;
    fuzz_console_up();
    io_write(0x04000000, 0, 4);
    io_write(0x04001000, 0, 4);
    io_write(0x0400000E, 0x1F00, 2);
    io_write(0x0400000C, 0x1E0C, 2);
    io_write(0x04001008, 0x1F08, 2);
    for (int c = 0; c < 256; ++c) {
        g_narrow[c] = static_cast<u8>(1 + c % 9);
        g_wide[c] = static_cast<u8>(4 + c % 13);
        g_codes[0][c] = static_cast<u16>(c);
        g_codes[1][c] = static_cast<u16>(0x3000 + c);
    }
    for (u32& m : g_masks) m = 0xFFFFFFFFu;
    g_bank.assign(data, data + size);
    g_bank.shrink_to_fit();
    bind_tables();
    printer_words() = PrinterWords{};
    session_words() = SessionWords{};
    session_words().names[0][1] = 12;  // a length past the record's ten characters
    TextBox::SelectBank();
    const u32 count = TextBox::MessageCount();
    for (u32 m = 0; m < count + 1 && m < 24; ++m) {
        TextBox::SetMessage(m);
        TextBox::ResetState();
        printer_words().subTarget = static_cast<u8>(m & 1);
        printer_words().paged = static_cast<u8>((m >> 1) & 1);
        for (int n = 0; n < 64; ++n) {
            TextBox::LayoutLine();
            if (printer_words().glyphCount > kPrinterLineGlyphs) fuzz_finding("a line holds more glyphs than its buffer");
            const u8 s = TextBox::State();
            if (s == kPrinterLineEnded || s == kPrinterPageEnded) TextBox::FlushLine(16);
            if (s != kPrinterLineEnded && s != kPrinterPageEnded) break;
        }
        TextBox::SetMessage(m);
        TextBox::MeasureLine(0);
        TextBox::PrintCentred(640, 32);
        TextBox::SetMessage(m);
        TextBox::PrintSubLine();
    }
    TextBox::PrintBox(0, 176, 0, 2);
    TextBox::PrintBlocks(0);
    TextBox::PrintEntryTitle(1);
    return 0;
}
