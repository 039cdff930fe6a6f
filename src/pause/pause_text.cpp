// The pause pages' texts: every page clears the sub screen's BG0 text layer
// and draws its lines (one line in 32 tiles, or a whole message page in a
// width) at map offsets of the 32-wide map; the course title and the course
// header go onto engine A's BG3; the versus page's lines come from the
// message-box bank's printer.

#include <cstdint>

#include "qvo/io/io.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game_services.h"

namespace {

constexpr int kMainText = 0, kSubText = 3;
constexpr u16 kBlankTile = 767;
constexpr u32 kTextBytes = 8192;
constexpr u8 kGlyphNumber = 77, kGlyphStar = 240, kGlyphNoStar = 241;
constexpr u32 kLineCap = 64;

void clear_sub() {
    text_state().subScreen = 1;
    Text::ClearTextLayer(kSubText, kTextBytes, kBlankTile);
}
void clear_main() { Text::ClearTextLayer(kMainText, kTextBytes, kBlankTile); }

void line(u32 message, u32 map) {
    if (message <= 0xFFFF && Text::SelectMessage(static_cast<u16>(message))) Text::DrawMessageLine(map, 32);
}
void narrow_line(u32 message, u32 map, u32 tiles) {
    if (message <= 0xFFFF && Text::SelectMessage(static_cast<u16>(message))) Text::DrawMessageLine(map, tiles);
}
void page(u32 message, u32 map, u32 width) {
    if (message <= 0xFFFF && Text::SelectMessage(static_cast<u16>(message))) Text::DrawMessageLines(map, width);
}

// A message's first line from byte `skip` on, appended to `glyphs`.
u32 message_glyphs(u32 message, u32 skip, u8* glyphs, u32 count) {
    if (message > 0xFFFF || !Text::SelectMessage(static_cast<u16>(message))) return count;
    return count + Text::MessageLineBytes(glyphs + count, kLineCap - count, skip);
}

// Engine A's BG3 text rows of the course header.
constexpr u32 kHeaderNumberRow = 4 * 32, kHeaderNameRow = 8 * 32, kHeaderStarRow = 12 * 32, kHeaderLastRow = 16 * 32;

}  // namespace

void PausePage_CourseTitle(u32 message) {
    clear_main();
    u8 glyphs[kLineCap];
    if (message == 435) {
        const u32 n = message_glyphs(message, 3, glyphs, 0);
        Text::DrawGlyphLine(kMainText, glyphs, n, 8 * 32 + 5, 22);
        return;
    }
    const u32 n = message_glyphs(message, 0, glyphs, 0);
    u32 width = 0;
    const TextTables tables = text_tables();
    for (u32 i = 0; i < n; ++i) width += tables.widths[1] ? tables.widths[1][glyphs[i]] : 8;
    Text::DrawGlyphLine(kMainText, glyphs, n, 8 * 32 + 7, (width + 7) / 8);
}

void PausePage_CastleMenu(u32 course_message) {
    PausePage_CourseTitle(course_message);
    clear_sub();
    line(630, 160);
    line(633, 320);
    line(651, 480);
    line(655, 640);
}

void PausePage_CourseHeader(int course) {
    clear_main();
    const bool dialog = stage_star_save_flag() != 0;
    u8 glyphs[kLineCap];
    if (course >= 0 && course < 15) {
        u32 n = 0;
        glyphs[n++] = kGlyphNumber;
        const u32 number = static_cast<u32>(course) + 1;
        if (number >= 10) glyphs[n++] = static_cast<u8>(text_tables().digitGlyphs ? text_tables().digitGlyphs[number / 10] : 0);
        glyphs[n++] = static_cast<u8>(text_tables().digitGlyphs ? text_tables().digitGlyphs[number % 10] : 0);
        Text::DrawGlyphLine(kMainText, glyphs, n, kHeaderNumberRow, 32);
    }
    if (!(dialog && course > 20)) {
        const u32 n = message_glyphs(406 + static_cast<u32>(course < 0 ? 0 : course), 0, glyphs, 0);
        Text::DrawGlyphLine(kMainText, glyphs, n, kHeaderNameRow, 32);
    }
    if (course < 15 || course > 20) {
        const int star = dialog ? SaveData::LastCollectedStar() : pause_star_number();
        const bool collected = dialog || (star >= 0 && SaveData::IsStarCollected(course, star));
        u32 n = 0;
        glyphs[n++] = collected ? kGlyphStar : kGlyphNoStar;
        glyphs[n++] = kGlyphNumber;
        const u32 name = course > 20 ? 541u : 435u + 7u * static_cast<u32>(course < 0 ? 0 : course) +
                                                     static_cast<u32>(star < 0 ? 0 : star);
        n = message_glyphs(name, 0, glyphs, n);
        Text::DrawGlyphLine(kMainText, glyphs, n, kHeaderStarRow, 32);
    }
    u32 last = 654;
    if (dialog) last = course >= 15 && course <= 20 ? 691 : 652;
    const u32 n = message_glyphs(last, 0, glyphs, 0);
    Text::DrawGlyphLine(kMainText, glyphs, n, kHeaderLastRow, 32);
}

void PausePage_InCourse(u32 message, int course) {
    PausePage_CourseHeader(course);
    clear_sub();
    line(message, 128);
    line(632, 608);
    line(633, 288);
    line(651, 448);
}

void PausePage_Versus(u32 message) {
    TextBox::ClearText(false);
    const u32 lines[3][2] = {{message, 192}, {message + 1, 352}, {34, 512}};
    for (const auto& l : lines) {
        TextBox::SetMessage(l[0]);
        TextBox::PrintCentred(l[1], 32);
    }
}

void PausePage_YesNo(u32 message) {
    clear_sub();
    page(message, 261, 176);
    narrow_line(659, 645, 10);
    narrow_line(660, 657, 10);
}

void PausePage_ThreeLines(u32 message, int variant) {
    clear_sub();
    const u32 at[2][3] = {{352, 512, 192}, {192, 352, 512}};
    for (u32 i = 0; i < 3; ++i) line(message + i, at[variant ? 1 : 0][i]);
}

void PausePage_Message(u32 message) { PausePage_ThreeLines(message, 0); }

void PausePage_MessageWithCourse(u32 message, int course) {
    PausePage_CourseHeader(course);
    PausePage_ThreeLines(message, 1);
}

void PausePage_SoundLabel(u32 message) {
    clear_sub();
    page(message, 207, 104);
}

void PausePage_Sound(u32 label) {
    PausePage_SoundLabel(label);
    page(647, 399, 40);
    page(648, 407, 40);
    line(643, 640);
}

void PausePage_ControlMode(u32 message) {
    clear_sub();
    page(message, 169, 112);
    page(message + 1, 329, 112);
    page(message + 2, 489, 112);
    line(message + 3, 640);
}

void Text_DrawCenteredLines(u32 message) {
    // The printer puts each line into engine A's BG2 characters from tile 640
    // on; the two map rows of each are written here, centred, at rows 1, 33
    // and 65 counted from the BG2 screen: row 1 of it and of the two screens
    // after it (a page that shows one of the lines points BG2 at its screen),
    // as far as background memory reaches.
    const u32 screen = G2::GetBG2ScrPtr();
    constexpr u32 kBgVram = 0x06000000, kBgVramEnd = 0x06080000;
    if (screen < kBgVram || screen >= kBgVramEnd) return;
    const u32 entries = (kBgVramEnd - screen) / 2;
    u16* map = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(screen));
    constexpr u32 kRows[3] = {1, 33, 65};
    u32 base = 0;
    for (u32 i = 0; i < 3; ++i) {
        TextBox::SetMessage(message + i);
        const u32 n = TextBox::PrintSubLine();
        if (n > 32) break;
        for (u32 j = 0; j < n; ++j) {
            const u32 top = kRows[i] * 32 + (32 - n) / 2 + j;
            if (top < entries) map[top] = static_cast<u16>(640 + base + j);
            if (top + 32 < entries) map[top + 32] = static_cast<u16>(640 + base + n + j);
        }
        base += 2 * n;
    }
}

// The level's 2D screen starts its text layer with its three centred lines, from the given message
// on.
void TextLayer::Start(u32 value) { Text_DrawCenteredLines(value); }
