// The text boxes' and the message-box printer's tables: the glyph advances,
// the colour masks, the digits, symbols and icons, the place values, a small
// printer bank for every language set, the font's character codes, the
// message box's sprites (cursor, page arrow, frame) and the message font's and
// the 3D digits' widths.
#include <string>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_plates.h"
#include "tests/support/demo_set.h"

namespace {

// Glyph codes 0-252 are drawn; 253-255 are the line end, the control byte
// and the message end. Most glyphs are 8 pixels wide, a few narrower.
DemoBytes advances(u32 narrow) {
    DemoBytes b;
    for (u32 c = 0; c < 256; ++c) b.u8v(c >= 253 ? 0 : c == 0 ? 4 : c % 16 == 1 ? narrow : 8);
    return b;
}

// Colour 0 keeps the glyph's own pixels; colour c turns an ink pixel (15)
// into c.
DemoBytes colour_masks() {
    DemoBytes b;
    b.u32v(0xFFFFFFFFu);
    for (u32 c = 1; c < 16; ++c) b.u32v(0x11111111u * c);
    return b;
}

DemoBytes digits(u32 first) {
    DemoBytes b;
    for (u32 d = 0; d < 10; ++d) b.u8v(first + d);
    return b;
}

// One 8 x 8 sprite entry at (x, y) from its origin with a tile and palette,
// the definition's last entry.
DemoBytes sprite(s32 x, s32 y, u32 tile, u32 palette) {
    return DemoBytes()
        .u16v(static_cast<u32>(y) & 0xFF)
        .u16v(static_cast<u32>(x) & 0x1FF)
        .u16v(tile | palette << 12)
        .u16v(0xFFFF);
}

// A printer bank (a 32-byte header, the entry section INF1 with one 8-byte
// entry a message: text offset, box width, page count; then the texts, DAT1)
// in the demo font's codes: a greeting of two lines, a one-line sign and a
// choice; messages 640 to 642 are the three lines the level's text layer
// puts on engine A's BG2 at its start, the messages between them empty.
std::vector<u8> printer_text(const std::string& text) {
    std::vector<u8> t;
    for (char c : text) t.push_back(c == '\n' ? u8(253) : demo_font::code_of(c));
    t.push_back(255);
    return t;
}

std::vector<u8> printer_bank() {
    std::vector<std::vector<u8>> texts = {printer_text("hello\nworld"), printer_text("sign"), printer_text("yes\nno")};
    std::vector<u16> widths = {96, 64, 96};
    std::vector<u8> pages = {2, 1, 2};
    while (texts.size() < 640) {
        texts.push_back({255});
        widths.push_back(0);
        pages.push_back(1);
    }
    for (const char* row : {"Save and continue", "Save and quit", "Continue without saving"}) {
        texts.push_back(printer_text(row));
        widths.push_back(192);
        pages.push_back(1);
    }
    const u32 info = 16 + 8 * static_cast<u32>(texts.size());
    const auto tag = [](DemoBytes& b, const char* four) {
        for (int i = 0; i < 4; ++i) b.u8v(static_cast<u8>(four[i]));
    };
    DemoBytes b;
    tag(b, "MESG");
    tag(b, "bmg1");
    b.zeros(24);
    tag(b, "INF1");
    b.u32v(info).u16v(static_cast<u32>(texts.size())).zeros(6);
    u32 offset = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        b.u32v(offset).u16v(widths[i]).u8v(pages[i]).u8v(0);
        offset += static_cast<u32>(texts[i].size());
    }
    tag(b, "DAT1");
    b.u32v(8 + offset);
    for (const auto& t : texts)
        for (u8 c : t) b.u8v(c);
    return b;
}

}  // namespace

void demo_tables_text(DemoSet& set) {
    set.table("text.widths.main", advances(6));
    set.table("text.widths.sub", advances(5));
    set.table("text.colour_masks", colour_masks());
    set.table("text.digit_glyphs", digits(48));
    // The two-cell symbols: the first cell of each, the second follows it.
    set.table("text.symbol_glyphs", DemoBytes().u8v(200).u8v(202).u8v(204).u8v(206));
    set.table("text.place_values", DemoBytes().u16v(100).u16v(10).u16v(1));

    const std::string bank = set.main(printer_bank());
    for (const char* key : {"printer.banks.language_5", "printer.banks.language_4", "printer.banks.language_3",
                            "printer.banks.language_2", "printer.banks.default"})
        set.bind(key, bank);
    set.table("printer.widths.narrow", advances(6));
    set.table("printer.widths.wide", advances(7));
    set.table("printer.colour_masks", colour_masks());
    set.table("printer.icon_glyphs", DemoBytes().u8v(210).u8v(212).u8v(214));
    set.table("printer.digit_glyphs", digits(48));
    // The font's cells: the first table names cells 0-255, the second the
    // cells of the font's second half.
    DemoBytes first, second;
    for (u32 c = 0; c < 256; ++c) {
        first.u16v(c);
        second.u16v(256 + c);
    }
    set.table("printer.char_codes.first", first);
    set.table("printer.char_codes.second", second);

    set.table("message.sprites.cursor_0", sprite(-4, -4, 0x60, 1));
    set.table("message.sprites.cursor_1", sprite(-4, -4, 0x61, 1));
    set.table("message.sprites.arrow_0", sprite(-4, -4, 0x62, 1));
    set.table("message.sprites.arrow_1", sprite(-4, -4, 0x63, 1));
    // The box frame's four entries: corners and edges of 32 x 8 and 8 x 32
    // pieces (attributes 0 to 2; the fourth halfword is not read).
    set.table("twod.msgbox_sprites", DemoBytes()
                                         .u16v(0x4000).u16v(0x8000).u16v(0x1050).u16v(0)
                                         .u16v(0x8000).u16v(0x8000).u16v(0x1058).u16v(0)
                                         .u16v(0x4000).u16v(0x9000).u16v(0x1060).u16v(0)
                                         .u16v(0x0000).u16v(0x0000).u16v(0x1068).u16v(0));

    // The message font's widths by font index: the base layout's object runs
    // past the made-up program's end, where the demo's own objects begin, so
    // only the indices before that are set here.
    DemoBytes font;
    for (u32 n = 0; n < DemoSet::kMainFirst - 0x8F074; ++n) font.u8v(n == 0 ? 4 : 6 + n % 3);
    set.patch("arm9", 0x8F074, font);

    // The font's two files: its characters and, compressed, its 16 x 16 sheet.
    set.archive_member("ARCHIVE/c2d.narc", 14, demo_font::characters());
    set.archive_member("ARCHIVE/c2d.narc", 13, lz77_compress(demo_font::sheet()));
    // The level's lower-screen characters (member 13 of each language's
    // archive), from which the sub engine's text reads its glyphs, are
    // demo/lower_screen.cpp's.

    // The 3D glyphs' widths: 140 letters and signs, then the ten digits.
    DemoBytes glyphs;
    for (u32 g = 0; g < 150; ++g) glyphs.u8v(g >= 140 ? 10 : 8 + g % 4);
    set.table("g3d.glyph_widths", glyphs);
}
