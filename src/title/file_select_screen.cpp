// Screen 5 of the title engine, the file select: the main page, the options
// page, the record view, copy and erase with their confirmations. All save
// work goes through the front end's system commands.
#include <cstdio>
#include <initializer_list>

#include "hosting/romdata/game_data.h"
#include "src/title/effect_fader.h"
#include "src/title/engine_core.h"
#include "src/title/input_history.h"
#include "src/title/layers.h"
#include "src/title/msg_window.h"
#include "src/title/page_sprites.h"
#include "src/title/resources.h"
#include "src/title/screens.h"
#include "src/title/sheet.h"
#include "src/title/sound_bank.h"
#include "src/title/text.h"
#include "src/title/display.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {

// One in fixed point with 12 fractional bits, so 2 * U is 8192 and a shift right by 12 gives whole
// units back.
constexpr fx32 U = 4096;
// Offsets of the summary table's rows from its resume word.
constexpr u32 kWritten = 11, kCourseStars = 17, kCourseFirst = 107, kSecretStars = 152, kCourses = 15;
// The erase commands are consecutive, one per file: kEraseFirst plus file 0, 1 or 2 gives 8, 9 or
// 10.
constexpr u8 kMusic = 18, kMusicFade = 19, kEraseFirst = 8;
constexpr u32 kAnswerYes = 2, kAnswerNo = 3;
// The copy failure has one message per target file, kMsgCopyFailed + 0 to 2, so 7 and 8 are in use
// although they have no name here.
enum : u32 { kMsgNoData = 3, kMsgCopying = 4, kMsgCopied = 5, kMsgCopyFailed = 6, kMsgOverwrite = 9,
             kMsgErasing = 10, kMsgErased = 11, kMsgErase = 12 };

TitleEngineRecord* engine() { return title_engine(); }
const u8* summary() {
    const TitleEngineRecord* e = engine();
    return e && e->menu ? e->menu->resume.get() : nullptr;
}
// The range test lets callers pass -1, the mark for no file chosen, and get false. Only bit 0 of
// the byte counts.
bool written(s32 f) {
    const u8* s = summary();
    return s && f >= 0 && f < 3 && (s[kWritten + static_cast<u32>(f)] & 1);
}
bool idle() { return !MsgWindow::IsBusy(); }

// A question: the window asks, and the yes and no items slide in.
void ask(u32 message) {
    MsgWindow::Show(message);
    // 1 is neither kAnswerYes nor kAnswerNo, so an answer left from an earlier question cannot be
    // taken for this one.
    MsgWindow::SetAnswer(1);
    for (u32 k : {22u, 23u})
        if (TouchItem* item = engine_item(k)) ItemMotion::Ask(item->motion, ItemMotion::kSlideIn);
}

void set_tween(Tween* t, fx32 from, fx32 to, fx32 speed) {
    if (!t) return;
    // The start value is written to the target at once, so this frame already shows it and not the
    // end of the previous move.
    if (auto* v = static_cast<fx32*>(t->target.get())) *v = from;
    t->mode = Tween::kSpeed;
    t->speed = speed;
    t->start[0] = from;
    scalar_end(t) = to;
    t->state = Tween::kRunning;
}
void stop_tween(Tween* t) {
    if (t) t->state = Tween::kIdle;
}
// A null tween counts as finished, which keeps Step from scrolling for it. A tween stopped by
// stop_tween is idle, not finished.
bool finished(const Tween* t) { return !t || t->state == Tween::kFinished; }

// w is not range checked; it must be below 8, the size of the widget array.
void scroll_widget(u32 w, s32 x, s32 y) {
    TitleEngineRecord* e = engine();
    if (!e || !e->widgets[w] || !e->widgets[w]->layer) return;
    BgLayer* layer = e->widgets[w]->layer;
    layer->scroll_x = x;
    layer->scroll_y = y;
}

// A newly pressed key or a tap (down now, up the frame before).
bool key_or_tap() {
    const TitleEngineRecord* e = engine();
    if (!e) return false;
    const bool tap = e->touch && e->touch->current.touching && !e->touch->previous.touching;
    const bool key = e->keys && (e->keys->buttons & ~e->keys->previous) != 0;
    return tap || key;
}

// The copy command of file f to file g from the cartridge's 3 x 3 table; 0
// without the table.
u8 copy_command(s32 f, s32 g) {
    // Rows are the source and columns the target: copying file 2 to file 0 reads entry 3 * 2 + 0 =
    // 6.
    const u8* table = data_binding<const u8>("title.file_select.copy_commands");
    if (!table || f < 0 || f > 2 || g < 0 || g > 2) {
        std::fprintf(stderr, "[title] file select: no copy command for file %d to file %d; nothing copied\n", f, g);
        return 0;
    }
    return table[3 * f + g];
}

// Given to the transition that state 11 requests when the exit code is 0. The screen change waits
// for this call.
void transition_back_to_title(EffectFader*) {
    if (TitleEngineRecord* e = engine()) e->layout_request = 1;
    ask_screen(kScreenTitle);
}
// The other ending of state 11: state 12 then raises the exit flag.
void transition_finished(EffectFader*) { ask_top(12); }

void draw_records(s32 file) {
    const TitleEngineRecord* e = engine();
    if (!e || file < 0) return;
    Text::DrawRecords(static_cast<u32>(file), reinterpret_cast<const u8*>(e->menu.get()), e->record_view != 0);
}

// The state's entry (its first frame).
void enter(TitleEngineRecord* e, s32 top) {
    switch (top) {
    case 0: FileSelectScreen::ResetChoice(); ask_page(8); break;
    case 1: FileSelectScreen::ResetChoice(); ask_page(9); break;
    case 2: engine_hold(false); break;
    case 3: engine_hold(false); FileSelectScreen::ResetChoice(); ask_page(10); break;
    case 4:
        engine_hold(true);
        Transition::Request(8, 10, nullptr);
        ask_page(11);
        draw_records(e->first_file);
        set_tween(e->page_tween, 0, 0, 0);
        // The record rows move from 3 to 1 when the view opens; state 6 runs the same path
        // backwards when it closes.
        set_tween(e->row_tween, 3 * U, 1 * U, 2 * U);
        break;
    case 5:
        engine_hold(true);
        // The old sheet leaves to the side that suits the file order. From file 0 to file 2 it
        // runs from 0 to -2, and the new sheet later comes in from +2.
        set_tween(e->page_tween, 0, e->second_file < e->first_file ? 2 * U : -2 * U, 0x3000);
        break;
    case 6:
        engine_hold(true);
        // Coming from state 3 no record sheet is open, so there is nothing to slide away and the
        // main page is asked for directly.
        if (e->top->before == 3) {
            ask_top(0);
        } else {
            Transition::Request(8, 8, nullptr);
            ask_page(10);
            set_tween(e->row_tween, 1 * U, 3 * U, 2 * U);
        }
        break;
    case 7: engine_hold(false); FileSelectScreen::ResetChoice(); ask_page(12); break;
    case 8: engine_hold(true); MsgWindow::Show(kMsgCopying); break;
    case 9: engine_hold(false); FileSelectScreen::ResetChoice(); ask_page(13); break;
    case 10: MsgWindow::Show(kMsgErasing); engine_hold(true); break;
    case 11: engine_hold(true); break;
    default: break;
    }
}

// Substep 0 waits for the old sheet to leave, 1 for the new one to arrive, and 2 for the no-data
// notice to end. With file 0 shown and empty file 1 picked, the two are swapped, so substep 2
// finds file 0 as the second file and brings its sheet back by the normal path.
void step_record_view_change(TitleEngineRecord* e, u32& sub, bool page_done) {
    if ((sub == 0 || sub == 2) && page_done) {
        if (written(e->second_file)) {
            if (!idle()) return;
            engine_hold(true);
            // Only the notice path has switched to page 10, so only it has to bring page 11 back.
            if (sub == 2) {
                Transition::Request(8, 10, nullptr);
                ask_page(11);
            }
            draw_records(e->second_file);
            set_tween(e->page_tween, e->second_file < e->first_file ? -2 * U : 2 * U, 0, 0x3000);
            e->row_offset = 1 * U;
            sub = 1;
        } else {
            Transition::Request(8, 8, nullptr);
            ask_page(10);
            const s32 f = e->first_file;
            e->first_file = e->second_file;
            e->second_file = f;
            MsgWindow::Show(kMsgNoData);
            scroll_widget(6, 0, 0);
            sub = 2;
        }
    } else if (sub == 1 && page_done) {
        // The arriving file becomes the shown one. Clearing the second file keeps state 2 from
        // starting another change straight away.
        e->first_file = e->second_file;
        e->second_file = -1;
        ask_top(2);
    }
}

// Substep 0 waits for a source, 1 for a target, 2 for the no-data notice to end, and 3 for the
// overwrite answer. An empty target skips the question and goes to state 8.
void step_copy_choice(TitleEngineRecord* e, u32& sub) {
    switch (sub) {
    case 0:
        if (e->first_file < 0) break;
        if (written(e->first_file)) {
            sub = 1;
        } else {
            MsgWindow::Show(kMsgNoData);
            e->first_file = -1;
            sub = 2;
        }
        break;
    case 1:
        // The source can be withdrawn while the target is awaited; the choice then starts over.
        if (e->first_file < 0) {
            sub = 0;
        } else if (e->second_file >= 0) {
            if (written(e->second_file)) {
                ask(kMsgOverwrite);
                sub = 3;
            } else {
                ask_top(8);
            }
        }
        break;
    case 2:
        if (idle()) sub = 0;
        break;
    case 3:
        if (!idle()) break;
        if (MsgWindow::State().answer == kAnswerYes) {
            engine_hold(true);
            ask_top(8);
        } else if (MsgWindow::State().answer == kAnswerNo) {
            // No drops only the target. The source is still set and written, so substep 0 moves on
            // to 1 and another target can be picked.
            e->second_file = -1;
            sub = 0;
        }
        break;
    default: break;
    }
}

void step_copying(TitleEngineRecord* e, u32& sub) {
    // The target is kept in the state's spare bits while both files are cleared.
    switch (sub & 0xFF) {
    case 0:
        // The command waits until the copying message is on screen.
        if (MsgWindow::IsShown()) {
            const u8 command = copy_command(e->first_file, e->second_file);
            // A missing command counts as a failure, since only a result of 0 leads to substep 1.
            const u8 result = command ? engine_system_command(command) : 1;
            FileSelectScreen::CountStars();
            sub = (result == 0 ? 1u : 2u) | static_cast<u32>(e->second_file & 3) << 8;
        }
        break;
    case 1:
    case 2:
        if (idle()) {
            const u32 target = sub >> 8 & 3;
            MsgWindow::Show((sub & 0xFF) == 1 ? kMsgCopied : kMsgCopyFailed + target);
            e->first_file = e->second_file = -1;
            // Success goes on once its message ends; a failure stays up until a key or tap closes
            // it. Either value also drops the target bits.
            sub = (sub & 0xFF) == 1 ? 4 : 3;
        }
        break;
    case 3:
        if (MsgWindow::IsShown() && key_or_tap()) {
            MsgWindow::Close();
            SoundBank::Play(12);
            sub = 4;
        }
        break;
    case 4:
        if (idle()) ask_top(7);
        break;
    default: break;
    }
}

// Substep 0 waits for a file, 1 for the no-data notice to end, and 2 for the answer. No clears the
// file, so a new one must be picked.
void step_erase_choice(TitleEngineRecord* e, u32& sub) {
    switch (sub) {
    case 0:
        if (e->first_file < 0) break;
        if (written(e->first_file)) {
            ask(kMsgErase);
            sub = 2;
        } else {
            e->first_file = -1;
            MsgWindow::Show(kMsgNoData);
            sub = 1;
        }
        break;
    case 1:
        if (idle()) sub = 0;
        break;
    case 2:
        if (!idle()) break;
        if (MsgWindow::State().answer == kAnswerYes) {
            engine_hold(true);
            ask_top(10);
        } else if (MsgWindow::State().answer == kAnswerNo) {
            e->first_file = -1;
            sub = 0;
        }
        break;
    default: break;
    }
}

void step_erasing(TitleEngineRecord* e, u32& sub) {
    switch (sub) {
    case 0:
        if (MsgWindow::IsShown() && e->first_file >= 0) {
            engine_system_command(static_cast<u8>(kEraseFirst + e->first_file));
            // Cleared only after the command has used it. The totals are then counted again,
            // because the erased file's bytes have changed.
            e->first_file = -1;
            FileSelectScreen::CountStars();
            sub = 1;
        }
        break;
    case 1:
        if (idle()) {
            MsgWindow::Show(kMsgErased);
            // The substeps go from 1 straight to 3; 2 is not used here.
            sub = 3;
        }
        break;
    case 3:
        if (idle()) ask_top(9);
        break;
    default: break;
    }
}

}  // namespace

namespace FileSelectScreen {

void CountStars() {
    TitleEngineRecord* e = engine();
    const u8* s = summary();
    if (!e || !e->menu || !s) return;
    for (u32 f = 0; f < 3; ++f) {
        if (!(s[kWritten + f] & 1)) {
            // -1 keeps an unwritten file apart from a written one with no stars.
            e->menu->stars[f] = -1;
            continue;
        }
        s32 total = s[kSecretStars + f];
        // Adds two bytes per course, from two tables of 15 entries per file. The last pair, file 2
        // and course 14, lies at index 44, so at offsets 61 and 151, just before the secret stars
        // at 152.
        for (u32 c = 0; c < kCourses; ++c) total += s[kCourseStars + kCourses * f + c] + s[kCourseFirst + kCourses * f + c];
        e->menu->stars[f] = static_cast<s16>(total);
    }
}

// Puts the shared choice back to a known start on entry to states 0, 1, 3, 7 and 9: no file
// chosen, tweens stopped and both layers unscrolled, so nothing carries over from the page before.
void ResetChoice() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    for (u32 k = 14; k <= 16; ++k)
        if (TouchItem* item = e->items[k]) ItemMotion::Ask(item->motion, ItemMotion::kGrow);
    e->first_file = e->second_file = -1;
    e->record_view = 0;
    e->page_offset = 2 * U;
    // 3 is also where state 4 starts the row tween, so opening the record view begins without a
    // jump.
    e->row_offset = 3 * U;
    stop_tween(e->page_tween);
    stop_tween(e->row_tween);
    scroll_widget(6, 0, 0);
    scroll_widget(7, 0, 0);
}

void Enter() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    engine_system_command(kMusic);
    // The face and the particles of the previous screen are let go before this screen's page is
    // loaded.
    TitleFace::Unload(&e->face);
    TitleParticles::StopAll();
    Display::LoadPage(3);
    Display::ShowBackgrounds(3);
    Display::SwitchScreen(2);
    Transition::Request(1, 2, nullptr);
    CountStars();
    engine_hold(false);
}

// One frame: step the tweens, run the entry work on a state's first frame, run the state's own
// step, update the sheet, then copy the offsets to the layers. The entry comes before the step
// because it resets the choices the step reads.
void Step() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    const s32 top = e->top->current;
    // A reference into the top cursor, so the substep lasts between frames and the step functions
    // change it directly.
    u32& sub = e->top->user;
    bool page_done = false, row_done = false;
    if (top >= 2 && top <= 6) {
        page_done = e->page_tween ? e->page_tween->StepScalar() : true;
        row_done = e->row_tween ? e->row_tween->StepScalar() : true;
    }
    if (e->top->frames == 0) enter(e, top);
    switch (top) {
    case 2:
        // Picking the file already shown does nothing.
        if (e->second_file >= 0 && e->second_file != e->first_file) ask_top(5);
        break;
    case 3:
        if (sub == 0 && e->first_file >= 0) {
            if (written(e->first_file)) {
                ask_top(4);
            } else {
                e->first_file = -1;
                MsgWindow::Show(kMsgNoData);
                sub = 1;
            }
        } else if (sub == 1 && idle()) {
            sub = 0;
        }
        break;
    case 4:
        if (row_done) ask_top(2);
        break;
    case 5: step_record_view_change(e, sub, page_done); break;
    case 6:
        // On the entry frame row_done was worked out before the closing tween was started, so it
        // is ignored until the next frame.
        if (row_done && e->top->frames > 0) ask_top(e->top->before == 2 ? 3 : 0);
        break;
    case 7: step_copy_choice(e, sub); break;
    case 8: step_copying(e, sub); break;
    case 9: step_erase_choice(e, sub); break;
    case 10: step_erasing(e, sub); break;
    case 11:
        // Tests for exactly frame 30, so the transition and the music fade are requested once and
        // not on each later frame.
        if (e->top->frames == 30) {
            if (e->exit_code == 0) {
                Transition::Request(2, 1, transition_back_to_title);
            } else {
                Transition::Request(1, 0, transition_finished);
            }
            engine_system_command(kMusicFade);
        }
        break;
    case 12: e->exit_flag = 1; break;
    default: break;
    }
    SheetScene::Update();
    // The layers stay where they are while the message window is busy.
    if ((top == 2 || (top >= 4 && top <= 6)) && idle()) {
        if (!finished(e->page_tween)) {
            // Whole units of 8 pixels: an offset of 2 * U gives 16 and one of 0x1800 gives 8, as
            // the fraction is dropped.
            const s32 x = 8 * (e->page_offset >> 12);
            scroll_widget(6, x, 0);
            scroll_widget(7, x, 0);
        }
        if (!finished(e->row_tween)) Text::ScrollRecords(e->row_offset >> 12);
    }
}

}  // namespace FileSelectScreen

}  // namespace title
