// The message-box printer on a synthetic bank and font: the number command,
// a name's width, the left-aligned messages, the 61-glyph line, damaged banks
// (every bound the bank is held to), a line flushed into its tiles, the
// centred line on the sub screen, and 1,000 damaged banks that never read or
// write outside the bank or the memory they print into.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/message/text_box_printer.h"
#include "src/message/text_services.h"
#include "src/save/save_data.h"
#include "tests/support/printer_bank.h"
#include "tests/support/text_data.h"

namespace {

// The tables hold a raw pointer to these bytes, so the vector must outlive every print and be
// replaced only through set_bank, which binds the new address and size.
std::vector<u8> g_bank;
u8 g_narrow[256], g_wide[256];
// Every bit is set, because the tests compare the pixels read back with the font's own markers and
// no colour may alter them.
const u32 g_masks[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
const u8 g_icons[4] = {120, 130, 140, 150};
// Ten consecutive glyphs have ten different markers under marker's modulus of 15, so a wrong digit
// cannot pass for the right one.
const u8 g_digits[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
// SetUp fills the first table with 0x100 to 0x1FF and the second with 0x400 to 0x4FF. The ranges
// do not overlap, so a character belongs to one table at most and its index there is its glyph.
u16 g_codes[2][256];
TestGameData g_printer_data;

// The printer's tables, the current bank under every language's key.
void bind_printer() {
    PrinterTables t{};
    for (int i = 0; i < 5; ++i) {
        // An empty vector's data() may be any pointer, so an empty bank is bound as null with size
        // 0.
        t.banks[i] = g_bank.empty() ? nullptr : g_bank.data();
        t.bankSizes[i] = static_cast<u32>(g_bank.size());
    }
    t.narrow = g_narrow;
    t.wide = g_wide;
    t.colourMasks = g_masks;
    t.icons = g_icons;
    t.iconCount = 4;
    t.digits = g_digits;
    t.codes[0] = g_codes[0];
    t.codes[1] = g_codes[1];
    g_printer_data.clear();
    bind_printer_tables(g_printer_data, t);
}
// Takes the bytes over by move and binds again at once, since the address and the size bound
// before no longer hold.
void set_bank(std::vector<u8> bank) {
    g_bank = std::move(bank);
    bind_printer();
}

// These follow from the sub BG0 control value written in SetUp: character block 2 lies 0x8000 into
// the sub screen's memory at 0x06200000, and screen block 31 lies 0xF800 into it.
constexpr u32 kMainChars = 0x06000000, kSubChars = 0x06208000, kSubMap = 0x0620F800;

// A glyph's marker: the value of its leftmost pixel in every row.
u8 marker(u32 glyph) { return static_cast<u8>(glyph % 15 + 1); }

// The console address is used unchanged as a host pointer, so the video memory must be mapped at
// that very address before a test reads or writes through it.
u8* at(u32 address) { return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(address)); }

void build_font() {
    // Main BG3 characters: glyph g's two tiles at (g / 32) x 64 + g mod 32 and
    // 32 tiles further, each row with the marker in column 0.
    std::memset(at(kMainChars), 0, 0x10000);
    // Text bytes 253, 254 and 255 are the message end, the command start and the line end, so
    // glyphs stop at 252. Glyph 71, for example, has its upper tile at 2 x 64 + 7 = 135 and its
    // lower one at 167.
    for (u32 g = 0; g < 253; ++g) {
        const u32 tile = (g / 32) * 64 + g % 32;
        for (u32 r = 0; r < 8; ++r) {
            // A byte holds two pixels with the left one in the low nibble, so a marker of 1 to 15
            // colours column 0 and leaves column 1 empty.
            at(kMainChars)[tile * 32 + r * 4] = marker(g);
            at(kMainChars)[(tile + 32) * 32 + r * 4] = marker(g);
        }
    }
}

std::vector<u8> bytes(std::initializer_list<int> list) {
    std::vector<u8> v;
    for (int b : list) v.push_back(static_cast<u8>(b));
    return v;
}

// The nibble at pixel (x, y) of a block of tiles `tiles` wide, two rows.
u8 pixel(u32 base, u32 tiles, u32 x, u32 y) {
    // The lower tile row starts `tiles` tiles after the upper one. With 4 tiles, pixel (14, 12) is
    // in tile 4 + 1 = 5, at byte 5 x 32 + 4 x 4 + 3 = 179, in the low nibble because x is even.
    const u32 tile = (y < 8 ? 0 : tiles) + x / 8;
    const u8 b = at(base)[tile * 32 + (y & 7) * 4 + (x & 7) / 2];
    return (x & 1) ? b >> 4 : b & 15;
}

struct Printer : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        io_write(0x04000000, 0, 4);           // main: mode 0
        io_write(0x04001000, 0, 4);           // sub: mode 0
        io_write(0x0400000E, 0x1F00, 2);      // main BG3: characters 0, screen 31
        io_write(0x0400000C, 0x1E0C, 2);      // main BG2: characters 3, screen 30
        io_write(0x04001008, 0x1F08, 2);      // sub BG0: characters 2, screen 31
        build_font();
        // 0x7800 bytes from the sub characters end exactly where the sub map begins, so the map is
        // not touched.
        std::memset(at(kSubChars), 0, 0x7800);
        for (int g = 0; g < 256; ++g) {
            // Narrow widths run from 3 to 7. The tests' sums rest on this: glyph 1 is 4 pixels
            // wide, glyph 2 is 5 and glyph 3 is 6.
            g_narrow[g] = static_cast<u8>(3 + g % 5);
            g_wide[g] = static_cast<u8>(8 + g % 3);
            g_codes[0][g] = static_cast<u16>(0x100 + g);
            g_codes[1][g] = static_cast<u16>(0x400 + g);
        }
        // The printer's and the session's words are globals that outlive a test, so each test
        // starts from fresh ones, with no message chosen and an empty bank. A test that prints a
        // message must set its own bank first.
        printer_words() = PrinterWords{};
        printer_words().message = -1;
        session_words() = SessionWords{};
        TextBox::SelectBank();
        set_bank({});
    }
    void use(std::vector<PrinterBankMessage> messages) { set_bank(build_printer_bank(messages)); }
    // Tests that need a start pixel, the sub screen or paging set those words after this call and
    // before LayoutLine.
    void open(u32 message) {
        TextBox::SetMessage(message);
        TextBox::ResetState();
    }
    // Reads the laid-out line before it is flushed. The buffer has 16 words a glyph, and the first
    // nonzero nibble of a glyph's first word is its marker; a result of 0 means that no marker was
    // found there.
    std::vector<u8> line_markers() {
        std::vector<u8> m;
        const PrinterWords& g = printer_words();
        // Each glyph's marker, wherever its sub-tile shift put it in the row.
        for (u32 j = 0; j < g.glyphCount; ++j) {
            u8 v = 0;
            for (u32 c = 0; c < 8 && !v; ++c) v = static_cast<u8>((g.line[16 * j] >> (4 * c)) & 15);
            m.push_back(v);
        }
        return m;
    }
};

// The length is stored apart from the characters, so a case can claim 200 characters while the
// record holds ten. Characters past kNameChars are dropped to stay inside the record.
void set_name(int slot, const std::vector<u16>& chars, u8 length) {
    u8* r = session_words().names[slot];
    std::memset(r, 0, kNameRecordBytes);
    r[1] = length;
    for (size_t i = 0; i < chars.size() && i < kNameChars; ++i) std::memcpy(r + 2 + 2 * i, &chars[i], 2);
}

}  // namespace

TEST_F(Printer, TheNumberCommandDropsLeadingZerosButNotTheUnits) {
    struct Case {
        u32 value;
        std::vector<u8> digits;
    } cases[] = {{7, {7}}, {0, {0}}, {105, {1, 0, 5}}};
    for (const Case& c : cases) {
        // The printer takes the star count off the number it prints, so the count is added here to
        // make the printed value the case's own. The sum must fit in a byte.
        const u8 value = static_cast<u8>(c.value + NumStars());
        // A command is 254, then its whole length including those two bytes, then its arguments.
        // The 7 here therefore reaches up to the value, and 255 ends the line.
        use({{bytes({254, 7, 1, 0, 0, 0, value, 255, 253}), 64, 1}});
        open(0);
        TextBox::LayoutLine();
        std::vector<u8> expected;
        for (u8 d : c.digits) expected.push_back(marker(g_digits[d]));
        EXPECT_EQ(line_markers(), expected) << c.value;
        EXPECT_EQ(TextBox::State(), kPrinterLineEnded) << c.value;
    }
}

TEST_F(Printer, ANameMeasuresTheSumOfItsGlyphWidthsAndUnknownCharactersAreGlyph71) {
    struct Case {
        const char* what;
        std::vector<u16> chars;
        u8 length;
        std::vector<u8> glyphs;
    } cases[] = {
        {"ten characters of the first table", {0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109, 0x10A}, 10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"the second table and entry 0", {0x405, 0x100, 0x4F0}, 3, {5, 0, 0xF0}},
        {"an unknown character", {0x7777, 0x101}, 2, {71, 1}},
        {"an empty name", {}, 0, {}},
        {"a length past ten is held to ten", {0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101}, 200,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        set_name(0, c.chars, c.length);
        // Both counters start from zero for each name, so that the sums below measure this name
        // alone. The unknown character case, for example, gives 4 for glyph 71 and 4 for glyph 1,
        // so x is 8.
        printer_words().x = 0;
        printer_words().glyphCount = 0;
        u8 glyphs[kNameChars] = {};
        const u32 n = TextBox::NameToGlyphs(0, glyphs);
        EXPECT_EQ(std::vector<u8>(glyphs, glyphs + n), c.glyphs) << c.what;
        u32 width = 0;
        for (u8 g : c.glyphs) width += 3 + g % 5;  // the narrow set of this fixture
        EXPECT_EQ(printer_words().x, width) << c.what;
        EXPECT_EQ(printer_words().glyphCount, c.glyphs.size()) << c.what;
    }
    // The name command measures the same glyphs inside a line.
    set_name(0, {0x101, 0x102}, 2);
    use({{bytes({9, 254, 5, 1, 0, 1, 255, 253}), 64, 1}});
    open(0);
    TextBox::MeasureLine(0);
    // Glyph 9 is 7 wide and the name adds 4 and 5: 16 pixels from three glyphs, though the command
    // takes five bytes of text.
    EXPECT_EQ(printer_words().x, (3 + 9 % 5) + (3 + 1) + (3 + 2));
    EXPECT_EQ(printer_words().glyphCount, 3);
}

TEST_F(Printer, Messages19And21AreLeftAlignedAtX12AndOthersCentred) {
    std::vector<PrinterBankMessage> messages(22, {bytes({1, 2, 255, 253}), 64, 1});
    use(messages);
    struct Case {
        u32 message;
        u32 first_x;
    } cases[] = {
        {19, 12},
        {21, 12},
        {20, (128 - (4 + 5)) / 2},
    };
    for (const Case& c : cases) {
        // The boxes differ in width, so pixels left from the case before could be found first by
        // the scan below.
        std::memset(at(kSubChars), 0, 0x7800);
        printer_words().subTarget = 1;
        TextBox::PrintBox(0, 128, c.message, -1);
        // The centred box keeps its full 128 pixels, 16 tiles. A left-aligned one is only as wide
        // as its text: 9 pixels of glyphs, 12 of indent and 7 to round up make 28, so 3 tiles.
        const u32 tiles = c.message == 20 ? 16 : (4 + 5 + 19) / 8;
        u32 found = 999;
        for (u32 x = 0; x < tiles * 8 && found == 999; ++x)
            if (pixel(kSubChars + 0x4000, tiles, x, 0)) found = x;
        EXPECT_EQ(found, c.first_x) << c.message;
        EXPECT_EQ(pixel(kSubChars + 0x4000, tiles, c.first_x, 0), marker(1)) << c.message;
        // Glyph 1 is 4 pixels wide, so glyph 2 starts 4 further on. Row 15 is the last row of its
        // lower tile.
        EXPECT_EQ(pixel(kSubChars + 0x4000, tiles, c.first_x + 4, 15), marker(2)) << c.message << ": the lower row";
        u16 entry;
        std::memcpy(&entry, at(kSubMap), 2);
        // The box's tiles start 0x4000 bytes into the characters, which is tile 512 at 32 bytes a
        // tile.
        EXPECT_EQ(entry, 512) << c.message;
        std::memcpy(&entry, at(kSubMap + 64), 2);
        EXPECT_EQ(entry, 512 + tiles) << c.message << ": the second map row";
    }
}

TEST_F(Printer, ALineOf61GlyphsStopsAt60IsFlushedAndToldOnce) {
    std::vector<u8> text(61, 1);
    text.push_back(255);
    text.insert(text.end(), 61, 2);
    text.push_back(255);
    text.push_back(253);
    use({{text, 240, 2}});
    open(0);
    testing::internal::CaptureStderr();
    TextBox::LayoutLine();
    EXPECT_EQ(printer_words().glyphCount, 60);
    EXPECT_EQ(TextBox::State(), kPrinterLineEnded);
    EXPECT_EQ(TextBox::FlushLine(60), 60u);
    TextBox::LayoutLine();
    // Had the second call resumed at the 61st glyph, it would have found one glyph before the 255.
    // A count of 60 shows that the rest of the first line was passed over and that the second line
    // was cut in its turn.
    EXPECT_EQ(printer_words().glyphCount, 60);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t p = err.find("[textbox]"); p != std::string::npos; p = err.find("[textbox]", p + 1)) ++lines;
    // Both lines were too long, yet the message is printed only for the first.
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find("more than 60 glyphs"), std::string::npos) << err;
}

TEST_F(Printer, AFlushedLinePutsEachGlyphAtItsPixelAndItsLowerHalfNTilesOn) {
    use({{bytes({1, 2, 3, 255, 253}), 64, 1}});
    open(0);
    printer_words().subTarget = 1;
    printer_words().x = 5;  // the line starts at pixel 5: every glyph is split
    TextBox::LayoutLine();
    TextBox::FlushLine(4);
    const u32 base = kSubChars + 0x4000;
    // Glyph 1 at 5, glyph 2 at 5 + 4, glyph 3 at 5 + 4 + 5.
    EXPECT_EQ(pixel(base, 4, 5, 0), marker(1));
    EXPECT_EQ(pixel(base, 4, 9, 3), marker(2));
    EXPECT_EQ(pixel(base, 4, 14, 12), marker(3));
    // These columns lie beside the three markers at 5, 9 and 14, so a glyph shifted by one pixel
    // is caught here.
    for (u32 x : {0u, 4u, 6u, 8u, 10u, 13u}) EXPECT_EQ(pixel(base, 4, x, 0), 0) << x;
}

TEST_F(Printer, TheBankIsHeldToEveryBound) {
    const std::vector<u8> good = build_printer_bank({{bytes({1, 255, 253}), 8, 1}});
    struct Case {
        const char* what;
        std::vector<u8> bank;
        u32 message;
        u32 count;
        std::vector<u8> markers;
        u8 state;
    };
    std::vector<Case> cases;
    cases.push_back({"a bank shorter than its header", std::vector<u8>(good.begin(), good.begin() + 40), 0, 0, {}, kPrinterFinished});
    {
        std::vector<u8> b = good;
        // Adding only 16 to this value wraps a 32-bit sum to 0, so a bound check made on such a
        // sum would accept it.
        const u32 huge = 0xFFFFFFF0u;
        std::memcpy(b.data() + 36, &huge, 4);
        cases.push_back({"section 1 past the bank", b, 0, 0, {}, kPrinterFinished});
    }
    cases.push_back({"a message past the entries", good, 1, 1, {}, kPrinterFinished});
    {
        std::vector<u8> b = good;
        // The entry itself is intact, so the message still counts and only its text is refused:
        // count 1, no glyphs, finished at once.
        const u32 far = 5000;
        std::memcpy(b.data() + 48, &far, 4);
        cases.push_back({"a text offset past section 2", b, 0, 1, {}, kPrinterFinished});
    }
    {
        std::vector<u8> b = build_printer_bank({{bytes({1, 2, 3}), 8, 1}});
        cases.push_back({"a text without its end stops at the bank's end", b, 0, 1, {marker(1), marker(2), marker(3)}, kPrinterLineEnded});
    }
    // A length of 0 would never move the reader on, so the line ends there and the two glyphs 2
    // after it are not laid out.
    cases.push_back({"a command of length 0 ends the line", build_printer_bank({{bytes({1, 254, 0, 2, 2, 255, 253}), 8, 1}}), 0, 1,
                     {marker(1)}, kPrinterLineEnded});
    cases.push_back({"a command past the bank ends the line", build_printer_bank({{bytes({1, 254, 9, 3}), 8, 1}}), 0, 1,
                     {marker(1)}, kPrinterLineEnded});
    cases.push_back({"ids 0 and 5 are skipped", build_printer_bank({{bytes({254, 3, 0, 254, 4, 5, 9, 1, 255, 253}), 8, 1}}), 0, 1,
                     {marker(1)}, kPrinterLineEnded});
    // The table has four icons, so 99 draws nothing. Icon 1 is glyph 130 and takes two cells, 130
    // and 131.
    cases.push_back({"an icon past the table is skipped", build_printer_bank({{bytes({254, 5, 3, 0, 99, 254, 5, 3, 0, 1, 255, 253}), 8, 1}}),
                     0, 1, {marker(130), marker(131)}, kPrinterLineEnded});
    for (const Case& c : cases) {
        set_bank(c.bank);
        EXPECT_EQ(TextBox::MessageCount(), c.count) << c.what;
        testing::internal::CaptureStderr();
        open(c.message);
        TextBox::LayoutLine();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(line_markers(), c.markers) << c.what;
        EXPECT_EQ(TextBox::State(), c.state) << c.what;
        // The line after never runs past the bank: the message ends.
        for (int n = 0; n < 4 && TextBox::State() != kPrinterFinished; ++n) TextBox::LayoutLine();
        EXPECT_EQ(TextBox::State(), kPrinterFinished) << c.what;
    }
}

TEST_F(Printer, PagedTextsWaitAtEachPageAndAChoiceSetsItsState) {
    use({{bytes({1, 255, 2, 255, 255, 253}), 16, 2}, {bytes({254, 5, 2, 0, 1, 3, 254, 5, 2, 0, 1, 4, 255, 255, 253}), 16, 1}});
    open(0);
    printer_words().paged = 1;
    std::vector<u8> states;
    for (int n = 0; n < 4 && TextBox::State() != kPrinterFinished && TextBox::State() != kPrinterEmptyEnd; ++n) {
        TextBox::LayoutLine();
        states.push_back(TextBox::State());
    }
    // The two lines with a glyph each end a page; the third line is empty and gives the empty end
    // instead.
    EXPECT_EQ(states, (std::vector<u8>{kPrinterPageEnded, kPrinterPageEnded, kPrinterEmptyEnd}));
    open(1);
    TextBox::LayoutLine();
    EXPECT_EQ(TextBox::State(), kPrinterLineEnded);
    EXPECT_EQ(line_markers(), (std::vector<u8>{marker(77), marker(3), marker(77), marker(4)}));
    EXPECT_EQ(TextBox::ChoiceSlot(0), 0);
    // A slot is the choice marker's place among the line's glyphs. The line is 77, 3, 77, 4, so
    // the second choice is at 2.
    EXPECT_EQ(TextBox::ChoiceSlot(1), 2);
    TextBox::LayoutLine();
    EXPECT_EQ(TextBox::State(), kPrinterChoice1);
}

TEST_F(Printer, AThousandDamagedBanksStayInsideTheBankAndTheirMemory) {
    std::vector<u8> text;
    for (int i = 0; i < 20; ++i) text.push_back(static_cast<u8>(i * 7 % 250));
    const std::vector<u8> commands = bytes({254, 7, 1, 0, 0, 0, 5, 254, 5, 1, 0, 1, 254, 5, 2, 0, 2, 254, 5, 3, 0, 2, 255});
    text.insert(text.end(), commands.begin(), commands.end());
    text.push_back(253);
    // With 25 messages, ids 19 and 21, which PrintBox aligns to the left, are among those printed
    // from damaged banks.
    std::vector<PrinterBankMessage> messages(25, {text, 96, 3});
    const std::vector<u8> base = build_printer_bank(messages);
    set_name(0, {0x101, 0x7777, 0x402}, 3);
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 rng(85);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 1000; ++round) {
        std::vector<u8> b = base;
        const int damage = 1 + static_cast<int>(rng() % 12);
        for (int d = 0; d < damage; ++d) b[rng() % b.size()] = static_cast<u8>(rng());
        // Every third bank is also cut short, possibly to nothing, which binds a null bank.
        if (round % 3 == 0) b.resize(rng() % b.size());
        // Spare capacity behind the bytes could hide a read past the end from a memory checker.
        // The move below keeps the trimmed buffer.
        b.shrink_to_fit();
        set_bank(std::move(b));
        const u32 count = TextBox::MessageCount();
        // Goes up to two ids past the count to try the refusal as well. The limit of 30 is needed
        // because damage can make the count huge.
        for (u32 m = 0; m < count + 2 && m < 30; m += 1 + rng() % 4) {
            open(m);
            printer_words().subTarget = static_cast<u8>(round & 1);
            printer_words().paged = static_cast<u8>(rng() & 1);
            // Damaged text may hold far more lines than its message should, so the number of lines
            // tried is bounded here.
            for (int n = 0; n < 40; ++n) {
                TextBox::LayoutLine();
                ASSERT_LE(printer_words().glyphCount, kPrinterLineGlyphs);
                const u8 s = TextBox::State();
                if (s == kPrinterLineEnded || s == kPrinterPageEnded) TextBox::FlushLine(12);
                if (s == kPrinterFinished || s == kPrinterEmptyEnd || (s >= kPrinterChoice1 && s <= kPrinterChoice2)) break;
            }
            // The loop above has read on through the text, so the message is opened again before
            // each of the other ways of printing.
            open(m);
            TextBox::MeasureLine(1);
            TextBox::PrintCentred(640, 32);
            open(m);
            TextBox::PrintSubLine();
        }
        TextBox::PrintWithCaptions(static_cast<u32>(rng() % 30));
        TextBox::PrintBox(0, 200, static_cast<u32>(rng() % 30), 3);
    }
    testing::internal::GetCapturedStderr();
}
