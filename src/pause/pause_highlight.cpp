// The rows and boxes of the pause pages and dialogs light up by the palette
// bits (12-15) of their entries in the sub BG1 map: each is four map rows of
// the 32-entry-wide map from its offset; a row or box that reaches past the
// map is painted only where it lies inside it.

#include <cstring>

#include "src/message/text_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/twod/twod_game_services.h"
#include "src/stage/stage_words.h"

namespace {

void paint(u32 offset, u32 width, u8 palette) {
    const TextMemory m = text_layer_screen(1);
    if (!m.data) return;
    const u64 entries = m.size / 2;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < width; ++c) {
            const u64 index = static_cast<u64>(offset) + r * 32u + c;
            if (index >= entries) continue;
            u16 e;
            std::memcpy(&e, m.data + 2 * index, 2);
            e = static_cast<u16>((e & 0x0FFF) | (palette & 15) << 12);
            std::memcpy(m.data + 2 * index, &e, 2);
        }
}

void paint_box(PauseBox box, u8 palette) {
    PauseMapBox b{};
    if (pause_map_box(box, &b)) paint(b.offset, b.width, palette);
}

}  // namespace

void Pause_HighlightRows(bool pressed) {
    const PauseWords& p = pause_words();
    if (p.rowTable >= kRowTableCount) return;
    static constexpr u16 kExitRows[2] = {352, 416};
    const u16* rows = p.rowTable == kRowsExit ? kExitRows : pause_row_offsets(static_cast<PauseRowTable>(p.rowTable));
    if (!rows) return;
    u8 lit = 2, plain = 1;
    if (stage_pause_state() == 1 && (p.page == 7 || p.page == 8)) lit = 5, plain = 6;
    const bool press_look = pressed || p.pressTimer != 0;
    for (u32 i = 0; i < p.rowCount; ++i) paint(rows[i], 32, i == p.cursor && !press_look ? lit : plain);
}

void Pause_HighlightButtons(bool pressed) {
    const PauseWords& p = pause_words();
    const u8 language = GetLanguage();
    const bool alt = language == 5 || language == 3;
    const PauseBox ok = alt ? kBoxOkAlt : kBoxOk, back = alt ? kBoxBackAlt : kBoxBack;
    const bool on_row = p.cursor == p.rowCount && !pressed && !p.buttonPress;
    paint_box(ok, on_row && !p.backPressed ? 2 : 1);
    paint_box(back, on_row && p.backPressed ? 2 : 1);
}

void Pause_HighlightSoundPage() {
    const PauseWords& p = pause_words();
    paint_box(kBoxSoundLabel, p.labelTimer ? 5 : 6);
    if (const u16* rows = pause_row_offsets(kRowsSound))
        for (u32 i = 0; i < 2; ++i) paint(rows[i], 32, i == p.cursor ? 4 : 3);
    paint_box(kBoxBacklightOn, !p.backlightOff && !p.soundPressTimer[0] ? 6 : 5);
    paint_box(kBoxBacklightOff, p.backlightOff && !p.soundPressTimer[1] ? 6 : 5);
}

void Pause_HighlightYesNo(bool pressed) {
    const PauseWords& p = pause_words();
    const bool press_look = pressed || p.pressTimer != 0;
    paint_box(kBoxAnswerYes, p.cursor == 0 && !press_look ? 2 : 1);
    paint_box(kBoxAnswerNo, p.cursor == 1 && !press_look ? 2 : 1);
}
