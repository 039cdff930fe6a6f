/*
 * Turns messages of the current language's bank into pixels, one line at a time. SetMessage finds
 * the text and LayoutLine reads it from there, drawing glyphs and running commands, until
 * something ends the line and sets the state word. FlushLine then merges the line buffer into
 * background character memory at the row given by the flushed count. They share the PrinterWords,
 * so order matters: choose the bank, set a message, reset, set x, then lay out and flush for each
 * line. Bank, tables and font are looked up again through the services when needed, not kept in
 * the words.
 */
#include "src/message/text_box_printer.h"

#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"
#include "src/hud/hud_words.h"
#include "src/message/text_box_printer_memory.h"
#include "src/message/text_services.h"
#include "src/save/save_data.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

VX_IMAGE_BAND_OBJECT(PrinterWords, vx_printer_words, 4096);

namespace {

// Section 1 starts at byte 32 with a 16-byte header, so its entries start at 48; entry 2 lies at
// 48 + 2 * 8 = 64. In an entry, bytes 0-3 hold the text offset, 4-5 the width and 6 the line
// count.
constexpr u32 kSection1 = 32, kEntries = 48, kEntryBytes = 8;

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
// Command arguments are big-endian, unlike the bank's offsets and sizes and the name characters,
// which are little-endian.
u16 be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

// A refused bank gives an empty view with 0 entries, so the index checks in SetMessage and
// MessageEntry turn down any message without a separate test.
PrinterBankView current_bank() {
    const PrinterTables t = printer_tables();
    const PrinterWords& g = printer_words();
    PrinterBankView v;
    const u32 set = g.language < 5 ? g.language : 4;
    if (!printer_bank_check(t.banks[set], t.bankSizes[set], &v)) return {};
    return v;
}

u8 width_of(const u8* table, u32 glyph) { return table ? table[glyph & 0xFF] : 0; }

// Bits 28-31 are masked off before counting, and each round clears the lowest set bit: 0xF0000005
// becomes 5 and counts 2.
u32 popcount28(u32 w) {
    w &= 0x0FFFFFFFu;
    u32 n = 0;
    for (; w; w &= w - 1) ++n;
    return n;
}

// The number of the number command: source 0 the value less the stars,
// source 1 the collection's set bits, any other 0.
u32 number_of(u8 source, u8 value) {
    // The difference is kept to 8 bits, so the result is at most 255 and fits the three digits of
    // append_number.
    if (source == 0) return static_cast<u8>(value - NumStars());
    if (source == 1) {
        const u8* record = reinterpret_cast<const u8*>(data_0209caa0());
        return record ? popcount28(le32(record + 12)) : 0;
    }
    return 0;
}

void append_number(u32 n) {
    const u8* digits = printer_tables().digits;
    const u32 d[3] = {n / 100 % 10, n / 10 % 10, n % 10};
    bool shown = false;
    for (int i = 0; i < 3; ++i) {
        // Leading zeros are skipped, but the last digit is always printed: 105 gives 1, 0, 5,
        // while 7 gives one digit and 0 still gives a 0.
        if (!shown && d[i] == 0 && i < 2) continue;
        shown = true;
        TextBox::AppendGlyph(digits ? digits[d[i]] : d[i]);
    }
}

// One command of the text: id at byte 2, arguments from byte 3 up to `length`.
void run_command(u8 id, const u8* args, u32 count) {
    PrinterWords& g = printer_words();
    switch (id) {
        case 1: {
            if (count < 2) return;
            const u16 kind = be16(args);
            if (kind == 0 && count >= 4) {
                append_number(number_of(args[2], args[3]));
            } else if (kind == 1) {
                u8 glyphs[kNameChars];
                // Measure -1 leaves x and the glyph count alone, because AppendGlyph advances both
                // for each glyph below; measuring here as well would count the name twice.
                const u32 n = TextBox::NameToGlyphs(-1, glyphs);
                for (u32 i = 0; i < n; ++i) TextBox::AppendGlyph(glyphs[i]);
            }
            return;
        }
        case 2: {
            if (count < 2) return;
            const u16 sub = be16(args);
            if (sub == 0) {
                g.choiceLine = g.lineCounter;
                return;
            }
            if (sub > 3) return;
            // The slot is stored before the cursor glyph is appended, so for kind 1 it holds the
            // cursor's own glyph index in the line. Kinds 2 and 3 store the line number instead.
            // Once the four slots are full, further cursors are drawn but not recorded.
            if (g.choiceIndex < sizeof g.choiceSlots) {
                g.choiceSlots[g.choiceIndex] = sub == 1 ? g.glyphCount : g.lineCounter;
                ++g.choiceIndex;
            }
            TextBox::AppendGlyph(kChoiceCursorGlyph);
            g.choiceKind = static_cast<u8>(sub);
            return;
        }
        case 3: {
            if (count < 2) return;
            const PrinterTables t = printer_tables();
            const u16 icon = be16(args);
            if (!t.icons || icon >= t.iconCount) return;
            // An icon takes two neighbouring glyphs, and the table gives the number of the first.
            TextBox::AppendGlyph(t.icons[icon]);
            TextBox::AppendGlyph(static_cast<u8>(t.icons[icon] + 1));
            return;
        }
        default: return;  // no handler: the command is skipped
    }
}

// The end of a line (255, or a command that cannot be read).
void end_of_line(PrinterWords& g, u8 pages) {
    // Only a line that holds glyphs ends normally; an empty one goes on to the choice and page
    // tests below.
    if (g.glyphCount > 0) {
        ++g.lineCounter;
        if (g.paged) {
            g.state = kPrinterPageEnded;
            g.pageWait = 0;
        } else {
            g.state = kPrinterLineEnded;
        }
        return;
    }
    if (!g.paged || g.lineCounter >= pages) {
        // The table is needed because the state values don't follow the kinds: kind 2 leads to
        // state 6 and kind 3 to state 5. Kind 0 gives the plain empty end.
        static constexpr u8 kChoiceState[4] = {kPrinterEmptyEnd, kPrinterChoice1, kPrinterChoice2, kPrinterChoice3};
        g.state = kChoiceState[g.choiceKind & 3];
        // Starts the slots afresh, so the next choice records from slot 0.
        if (g.choiceKind) g.choiceIndex = 0;
        return;
    }
    ++g.lineCounter;
    g.state = kPrinterPageEnded;
}

// The end of the message (253, or the bank's end: there it is never stepped past).
void end_of_message(PrinterWords& g, u8 pages, bool at_byte) {
    if (g.lineCounter == pages) {
        g.state = kPrinterFinished;
        return;
    }
    ++g.lineCounter;
    g.state = g.paged ? kPrinterPageEnded : kPrinterLineEnded;
    // On reaching the last line the position stays on the end byte, so the next LayoutLine reads
    // it again and finishes. With 2 pages and the counter at 1, this call makes it 2 and stays;
    // the next finds 2 == 2 and sets kPrinterFinished.
    if (g.lineCounter != pages && at_byte) ++g.text;
}

// One glyph into the line buffer with the font and tables already found.
void append(PrinterWords& g, u32 glyph, const PrinterTables& t, const PrinterFont& font) {
    glyph &= 0xFF;
    if (g.glyphCount >= kPrinterLineGlyphs) {
        if (!g.overflowTold) {
            g.overflowTold = 1;
            std::fprintf(stderr, "[textbox] message %d: a line of more than %u glyphs; the glyphs past the %uth are dropped\n",
                         g.message, kPrinterLineGlyphs, kPrinterLineGlyphs);
        }
        return;
    }
    // The colour is applied by masking the font's 4-bit pixels, so it can only clear bits of a
    // pixel, never set them. Without a mask table the pixels pass unchanged.
    const u32 mask = t.colourMasks ? t.colourMasks[g.colour & 15] : 0xFFFFFFFFu;
    // The font sheet is 32 tiles wide and a glyph is two tiles high, so a row of glyphs takes 64
    // tiles. Glyph 33 has its upper tile at 64 + 1 = 65 and its lower one 32 further, at 97.
    const u32 tile = (glyph / 32) * 64 + glyph % 32;
    u32* out = g.line + 16u * g.glyphCount;
    const u32 s = 4u * g.shift;
    for (u32 r = 0; r < 16; ++r) {
        const u64 at = u64(tile + (r < 8 ? 0 : 32)) * 32 + (r & 7) * 4;
        u32 row = 0;
        // Rows outside the font data stay 0, so a missing or short font draws blanks while the
        // widths still advance.
        if (font.data && at + 4 <= font.size) std::memcpy(&row, font.data + at, 4);
        row &= mask;
        // Rotating keeps the pixels that leave the tile on the right: with shift 3, 0xABCDEF12
        // becomes 0xDEF12ABC, whose low three digits belong to the next tile. FlushLine splits the
        // word at that point. A shift of 0 is left out because shifting a 32-bit word by 32 is
        // undefined.
        if (s) row = (row << s) | (row >> (32 - s));
        out[r] = row;
    }
    const u8 w = width_of(t.narrow, glyph);
    g.widths[g.glyphCount] = w;
    ++g.glyphCount;
    g.x = static_cast<u8>(g.x + w);
    // Must follow the same widths that FlushLine adds up from startX, or the rotation and the
    // split would disagree. From shift 3, a width of 6 gives 9 & 7 = 1.
    g.shift = static_cast<u8>((g.shift + w) & 7);
}

// Reads the line count of the current entry, which the end-of-line and end-of-message code
// compares with lineCounter; an entry outside the bank gives 0.
u8 page_count(const PrinterBankView& b, const PrinterWords& g) {
    return g.entry + kEntryBytes <= b.size ? b.data[g.entry + 6] : 0;
}

}  // namespace

PrinterWords& printer_words() { return vx_printer_words; }

// Checks the sizes in an order that keeps the unsigned subtractions from wrapping, and clears the
// view first so a refusal leaves it empty. Null data returns false without printing. For a
// 200-byte bank whose section 1 has size 40, section 2 starts at 72, there are (40 - 16) / 8 = 3
// entries, and the text base is 80.
bool printer_bank_check(const u8* data, u32 size, PrinterBankView* out) {
    *out = {};
    if (!data) return false;
    auto refuse = [&](const char* what) {
        std::fprintf(stderr, "[textbox] the message bank (%u bytes) is refused: %s\n", size, what);
        return false;
    };
    if (size < kEntries) return refuse("it is shorter than its header and section 1's");
    const u32 size1 = le32(data + kSection1 + 4);
    if (size1 < kEntries - kSection1 || size1 > size - kSection1) return refuse("section 1's size runs past the bank");
    const u32 section2 = kSection1 + size1;
    if (size - section2 < 8) return refuse("section 2 has no header");
    out->data = data;
    out->size = size;
    out->entries = (size1 - (kEntries - kSection1)) / kEntryBytes;
    out->textBase = section2 + 8;
    return true;
}

namespace TextBox {

// Changes only the set number. The text and entry offsets still refer to the bank chosen before,
// so SetMessage has to run again after a change of language.
void SelectBank() {
    PrinterWords& g = printer_words();
    switch (GetLanguage()) {
        case 5: g.language = 0; break;
        case 4: g.language = 1; break;
        case 3: g.language = 2; break;
        case 2: g.language = 3; break;
        default: g.language = 4; break;
    }
}

void LoadFontAndBank() {
    const u32 base = G2::GetBG3CharPtr();
    if (base) {
        // The file loads bound each copy by the memory its destination lies in.
        LoadFileTo(kFontCharsFile, reinterpret_cast<void*>(std::uintptr_t{base}));
        LoadFileAndUncompress(kFontSecondCharsFile, reinterpret_cast<void*>(std::uintptr_t{base + 0x8000u}));
    }
    SelectBank();
    hud_words().versusSuppress = 0;
    // With no message set, LayoutLine goes straight to kPrinterFinished until SetMessage succeeds.
    printer_words().message = -1;
}

// Leaves message, text, entry, language, colour and subTarget alone, so it can follow SetMessage.
// It does clear paged, keepBuffer, fontSource and tileBase, so a caller that wants other values
// sets them afterwards. It also overwrites the finished state of a failed SetMessage, but
// LayoutLine tests the message number again.
void ResetState() {
    PrinterWords& g = printer_words();
    g.state = kPrinterReady;
    g.lineCounter = g.pageWait = 0;
    g.choiceKind = g.choiceIndex = g.choiceLine = 0;
    std::memset(g.choiceSlots, 0, sizeof g.choiceSlots);
    g.keepBuffer = g.paged = 0;
    g.fontSource = 0;
    g.flushed = 0;
    g.x = g.shift = g.startX = 0;
    g.glyphCount = 0;
    g.tileBase = 0;
}

u32 MessageCount() { return current_bank().entries; }

bool MessageEntry(u32 message, u16* width, u8* lines) {
    const PrinterBankView b = current_bank();
    // Both outputs are optional and are zeroed before the index test, so a false return still
    // leaves them defined.
    if (width) *width = 0;
    if (lines) *lines = 0;
    if (message >= b.entries) return false;
    const u8* e = b.data + kEntries + message * kEntryBytes;
    if (width) *width = static_cast<u16>(e[4] | (e[5] << 8));
    if (lines) *lines = e[6];
    return true;
}

void SetMessage(u32 message) {
    PrinterWords& g = printer_words();
    const PrinterBankView b = current_bank();
    g.overflowTold = 0;
    if (message >= b.entries) {
        if (b.data)
            std::fprintf(stderr, "[textbox] message %u is past the bank's %u entries; nothing is printed\n", message,
                         b.entries);
        g.message = -1;
        g.text = g.entry = 0;
        g.state = kPrinterFinished;
        return;
    }
    const u32 entry = kEntries + message * kEntryBytes;
    const u32 offset = le32(b.data + entry);
    // An offset equal to the section's length is accepted: the text then starts at the bank's end,
    // which LayoutLine handles as the end of the message.
    if (offset > b.size - b.textBase) {
        std::fprintf(stderr, "[textbox] message %u starts at %u, past section 2 of the bank; nothing is printed\n",
                     message, offset);
        g.message = -1;
        g.text = g.entry = 0;
        g.state = kPrinterFinished;
        return;
    }
    g.message = static_cast<s32>(message);
    g.entry = entry;
    g.text = b.textBase + offset;
}

u8 State() { return printer_words().state; }
// Returned by reference so that callers can choose the text row the next FlushLine writes to.
u8& FlushedLines() { return printer_words().flushed; }
u8 ChoiceLine() { return printer_words().choiceLine; }
u8 ChoiceSlot(u32 choice) {
    const PrinterWords& g = printer_words();
    return choice < sizeof g.choiceSlots ? g.choiceSlots[choice] : 0;
}

// Walks the line from the current position without moving it or drawing. Plain glyphs and the name
// command add to the width and count; other commands are stepped over by their length. No message
// or no bank gives 0 for both.
u32 measure_line_width(int measure, u32* count) {
    const PrinterWords& g = printer_words();
    const PrinterBankView b = current_bank();
    const PrinterTables t = printer_tables();
    const u8* widths = measure == 1 ? t.wide : t.narrow;
    u32 w = 0, n = 0;
    if (g.message < 0 || !b.data) {
        if (count) *count = 0;
        return 0;
    }
    for (u32 p = g.text; p < b.size;) {
        const u8 c = b.data[p];
        if (c == kPrinterEndOfLine || c == kPrinterEndOfMessage) break;
        if (c == kPrinterCommand) {
            // The remaining size is tested first, so the length byte is not read past the bank. A
            // length below 3 also stops the walk, which guarantees that each command moves it
            // forward.
            if (b.size - p < 3 || b.data[p + 1] < 3 || b.data[p + 1] > b.size - p) break;
            const u8 len = b.data[p + 1];
            if (b.data[p + 2] == 1 && len >= 5 && be16(b.data + p + 3) == 1) {
                u8 glyphs[kNameChars];
                const u32 k = NameToGlyphs(-1, glyphs);
                for (u32 i = 0; i < k; ++i) w += width_of(widths, glyphs[i]);
                n += k;
            }
            p += len;
            continue;
        }
        w += width_of(widths, c);
        ++n;
        ++p;
    }
    if (count) *count = n;
    return w;
}

// Overwrites x, the glyph count and the state. LayoutLine starts its line at whatever x holds, so
// set x again first unless the width is meant as the start. The count can exceed the line buffer's
// 60 glyphs, so a LayoutLine with keepBuffer 0 must come before FlushLine, which indexes the
// buffer by it.
void MeasureLine(int measure) {
    PrinterWords& g = printer_words();
    u32 n = 0;
    const u32 w = measure_line_width(measure, &n);
    g.x = static_cast<u8>(w);
    g.glyphCount = static_cast<u8>(n < 255 ? n : 255);
    const PrinterBankView b = current_bank();
    u32 p = g.text;
    while (b.data && p < b.size && b.data[p] != kPrinterEndOfLine && b.data[p] != kPrinterEndOfMessage) ++p;
    g.state = b.data && p < b.size && b.data[p] == kPrinterEndOfLine ? kPrinterEmptyEnd : kPrinterLineEnded;
}

void LayoutLine() {
    PrinterWords& g = printer_words();
    g.shift = g.x & 7;
    // x comes in as the start column and then counts only the width drawn, so after the call it
    // holds the line's width and the caller sets it anew for the next line. With keepBuffer set,
    // glyphs are added to those already in the buffer.
    if (!g.keepBuffer) {
        std::memset(g.line, 0, sizeof g.line);
        g.glyphCount = 0;
        g.startX = g.x;
        g.x = 0;
    }
    const PrinterBankView b = current_bank();
    if (g.message < 0 || !b.data) {
        g.state = kPrinterFinished;
        return;
    }
    g.state = kPrinterPrinting;
    const u8 pages = page_count(b, g);
    const PrinterTables tables = printer_tables();
    const PrinterFont font = printer_font(g.fontSource);
    for (;;) {
        if (g.text >= b.size) {
            end_of_message(g, pages, false);
            return;
        }
        const u8 c = b.data[g.text];
        if (c < kPrinterEndOfMessage) {
            append(g, c, tables, font);
            ++g.text;
            continue;
        }
        if (c == kPrinterEndOfLine) {
            // Steps past the end byte first, so the next call starts on the following line.
            ++g.text;
            end_of_line(g, pages);
            return;
        }
        if (c == kPrinterEndOfMessage) {
            end_of_message(g, pages, true);
            return;
        }
        // A command: its length, its id, its arguments.
        const u32 left = b.size - g.text;
        const u8 len = left >= 2 ? b.data[g.text + 1] : 0;
        if (left < 3 || len < 3 || len > left) {
            std::fprintf(stderr, "[textbox] message %d: a command at byte %u is cut short; the line ends there\n",
                         g.message, g.text);
            // The rest of the text can't be read reliably after a broken command, so the position
            // jumps to the bank's end and later calls take the end-of-message path.
            g.text = b.size;
            end_of_line(g, pages);
            return;
        }
        const u8 id = b.data[g.text + 2];
        g.lastCommand = id;
        run_command(id, b.data + g.text + 3, len - 3u);
        // Advances by the stated length whatever the command did, so unknown ids and surplus
        // arguments are skipped.
        g.text += len;
    }
}

void AppendGlyph(u32 glyph) { append(printer_words(), glyph, printer_tables(), printer_font(printer_words().fontSource)); }

u32 FlushLine(u32 tiles) {
    PrinterWords& g = printer_words();
    const u32 base = g.subTarget ? G2S::GetBG0CharPtr() : G2::GetBG3CharPtr();
    // A text row takes 2 * tiles tiles of 32 bytes, hence 64 bytes per unit. With tiles 20,
    // tileBase 0 and one line flushed, the start is 0x4000 + 20 * 64 = 0x4500. The sum is 64-bit
    // so that large arguments can't wrap below the limit tested next.
    const u64 start = 0x4000u + (u64(g.tileBase) + u64(tiles) * g.flushed) * 64u;
    PrinterMemory m = start < 0x100000 ? printer_memory(base, static_cast<u32>(start)) : PrinterMemory{};
    auto row_at = [&](u32 tile, u32 r) -> u8* {
        const u64 at = u64(tile) * 32 + r * 4;
        return m.data && at + 4 <= m.room ? m.data + at : nullptr;
    };
    u32 e = g.startX;
    for (u32 j = 0; j < g.glyphCount; ++j) {
        const u32 t = e / 8, col = e % 8;
        // Selects the pixels that stay in this tile. For column 3 it is 0xFFFFF000, so the low 12
        // bits, rotated there by append, go to the tile on the right.
        const u32 keep = 0xFFFFFFFFu << (4 * col);
        for (u32 r = 0; r < 16; ++r) {
            const u32 word = g.line[16 * j + r];
            const u32 row = r & 7, first = (r < 8 ? 0 : tiles) + t;
            // A glyph past the line's tiles is not written into the next row.
            if (t < tiles)
                if (u8* p = row_at(first, row)) {
                    u32 v;
                    std::memcpy(&v, p, 4);
                    // Merged with OR because the previous glyph may share this tile. Pixels
                    // already in memory survive too, so the area has to be clear before a new text
                    // is flushed.
                    v |= word & keep;
                    std::memcpy(p, &v, 4);
                }
            if (col && t + 1 < tiles)
                if (u8* p = row_at(first + 1, row)) {
                    const u32 v = word & ~keep;
                    // Stored, not merged: this is the first write of the line to that tile, so it
                    // drops old pixels and leaves room for the next glyph to OR into.
                    std::memcpy(p, &v, 4);
                }
        }
        e += g.widths[j];
    }
    // Counts the line even when nothing could be written, so later lines keep their rows.
    ++g.flushed;
    return g.glyphCount;
}

// The caller's buffer needs room for kNameChars glyphs. A missing record returns 0 and writes
// nothing; a longer stored length is cut to 10, which matches the 22-byte record: 2 bytes, then 10
// characters of 2 bytes.
u32 NameToGlyphs(int measure, u8* glyphs) {
    PrinterWords& g = printer_words();
    const u8* record = Session_NameRecord(g.nameIndex);
    if (!record) return 0;
    u32 length = record[1];
    if (length > kNameChars) length = kNameChars;
    const PrinterTables t = printer_tables();
    const u8* widths = measure == 1 ? t.wide : t.narrow;
    for (u32 i = 0; i < length; ++i) {
        const u16 c = static_cast<u16>(record[2 + 2 * i] | (record[3 + 2 * i] << 8));
        u8 glyph = kUnknownNameGlyph;
        if (t.codes[0] && t.codes[1]) {
            if (c == t.codes[0][0]) {
                glyph = 0;
            } else {
                // Looks through both code tables side by side, and the position found is the glyph
                // number. The lower position wins, and at the same position table 0 wins: its
                // entry 5 is tested in round 4, entry 5 of table 1 in round 5. With no match the
                // unknown glyph stays.
                for (u32 j = 0; j < 255; ++j) {
                    if (t.codes[1][j] == c) {
                        glyph = static_cast<u8>(j);
                        break;
                    }
                    if (t.codes[0][j + 1] == c) {
                        glyph = static_cast<u8>(j + 1);
                        break;
                    }
                }
            }
        }
        glyphs[i] = glyph;
        if (measure >= 0) {
            g.x = static_cast<u8>(g.x + width_of(widths, glyph));
            ++g.glyphCount;
        }
    }
    return length;
}

}  // namespace TextBox
