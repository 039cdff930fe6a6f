// The pause menu's pages: the set-ups that draw a page and the pages that wait
// for a row, the course browser of the castle page, the saving pages and the
// ways out of the level. The control-mode and sound pages are in
// pause_option_pages.cpp.

#include "src/pause/pause_pages.h"

#include "src/message/text_box.h"
#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr u32 kSoundResume = 3;
// saving_wait recognises its first step by this exact value, so page 14 has to start the timer
// from it.
constexpr u8 kSaveTimer = 120;

// A page's row: the top of its 32-pixel band, the page it leads to (kResume:
// the pause closes), its sound and whether it sets the HUD's leave flag.
constexpr u8 kResume = 0xFF;
struct RowChoice {
    int top;
    u8 next_page;
    u16 sound;
    bool leave_flag;
};

void resume() {
    // The current page is passed as the next one, so the menu leads nowhere; state 2 is what ends
    // it. Row 0 is right for each table here, as resuming is its first row.
    pause_choose(0, pause_words().page, kSoundResume);
    stage_pause_state() = 2;
}

// On a new touch or the confirm button the first row that fires is chosen: a
// new touch at x [8, 248) in its band, or the confirm button with the cursor
// on it. False when none did (the touch, when there was one, is in `t`).
bool run_rows(PauseWords& p, const RowChoice* rows, int n, bool needs_cooldown, PauseTouch& t) {
    // True also stands for "nothing to answer": during the cooldown, or without new input, the
    // caller must not try anything else. During the cooldown `t` is left untouched.
    if (needs_cooldown && stage_pause_cooldown()) return true;
    t = pause_touch();
    const bool confirm = pause_confirm();
    if (!t.fresh && !confirm) return true;
    for (int r = 0; r < n; ++r) {
        // Touch and cursor are tested row by row, so the lowest row wins when both fire: with the
        // cursor on row 0, confirm beats a touch on row 2 in the same step.
        if (!pause_touch_in(t, 8, 248, rows[r].top, rows[r].top + 32) && !(confirm && p.cursor == r)) continue;
        // The flag goes up before the choice is made, and rows without it leave the flag as it is.
        if (rows[r].leave_flag) hud_leave_flag() = 1;
        if (rows[r].next_page == kResume)
            resume();
        else
            pause_choose(static_cast<u8>(r), rows[r].next_page, rows[r].sound);
        return true;
    }
    return false;
}

u16 course_name(int course) {
    u16 message = 0xFFFF;
    // 0xFFFF stands for no name, when the table is missing or does not hold the course.
    if (!course_name_message(course, &message)) return 0xFFFF;
    return message;
}

bool has_star(int course) { return CountStarsCollectedInLevelToDisplay(static_cast<u32>(course)) != 0; }

// Page 1 without a row: a new touch on the top band's arrows steps to the next
// course with a star, never past the total page.
void course_browser(PauseWords& p, const PauseTouch& t) {
    // The touch must be new: a confirm press that matched no row also gets here and must not turn
    // the page.
    const bool left = t.fresh && t.x < 56 && t.y < 32;
    const bool right = t.fresh && t.x >= 200 && t.y < 32;
    if (!left && !right) return;
    int course = p.courseIndex > kTotalPage ? kTotalPage : p.courseIndex;
    // At least one step is always taken, and the total page ends the search even without a star,
    // so the loop cannot run forever. With stars only in courses 2 and 6, right goes from 2 to 6,
    // then to the total page, then round through 0 and 1 to 2.
    do {
        if (left)
            course = course == 0 ? kTotalPage : course - 1;
        else
            course = course == kTotalPage ? 0 : course + 1;
    } while (course != kTotalPage && !has_star(course));
    p.courseIndex = static_cast<u8>(course);
    p.arrowSide = left ? 1 : 2;
    p.arrowTimer = static_cast<u8>(kPauseArrowFrames * pause_divider());
    Sound::PlayBank2(left ? 81 : 82);
    PausePage_CourseTitle(course_name(course));
}

void castle_setup(PauseWords& p) {
    const PauseBgControls c = pause_castle_page_controls();
    if (c.subBg1 >= 0) pause_bg_control_set(kSubBg1Cnt, static_cast<u16>(c.subBg1), 0);
    if (c.mainBg1 >= 0) pause_bg_control_set(kMainBg1Cnt, static_cast<u16>(c.mainBg1), 0);
    if (c.mainBg2 >= 0) pause_bg_control_set(kMainBg2Cnt, static_cast<u16>(c.mainBg2), 0);
    // One course with a star is enough to allow browsing. With none, the page stays on the total
    // and noCourses turns off both the arrows and their touches.
    bool any = false;
    for (int course = 0; course < kTotalPage && !any; ++course) any = has_star(course);
    if (!any) {
        p.courseIndex = kTotalPage;
        p.noCourses = 1;
    } else {
        const int previous = pause_previous_course();
        // The browser opens on the course just left, whether or not it has a star; a number
        // outside the courses opens the total page.
        p.courseIndex = static_cast<u8>(previous >= 0 && previous < kTotalPage ? previous : kTotalPage);
    }
    // The title is looked up from courseIndex, so the index must be settled before this call.
    PausePage_CastleMenu(course_name(p.courseIndex));
    pause_set_rows(kRowsCastle, 4);
    Pause_HighlightRows(true);
    Pause_HighlightButtons(true);
    pause_reset_bg_offsets();
    pause_layer_mask_or(0, 0x0E);
    pause_layer_mask_or(1, 0x03);
    p.nextPage = 1;
}

void castle_page(PauseWords& p) {
    // Pages 7 and 9 are the set-ups of the option pages and 12 that of the quit question; rows
    // lead to set-ups, never straight to a waiting page.
    static constexpr RowChoice kRows[4] = {{32, kResume, 0, false}, {72, 7, 83, false}, {112, 9, 84, false},
                                           {152, 12, 85, false}};
    PauseTouch t{};
    // The rows have first claim on the input. Only a new touch or press that none of them took
    // goes on to the arrows.
    if (!run_rows(p, kRows, 4, true, t) && !p.noCourses) course_browser(p, t);
}

bool may_stay_paused() { return pause_player_may_stay(); }

void course_setup(PauseWords& p) {
    PausePage_InCourse(631, pause_current_course());
    pause_set_rows(kRowsCourse, 4);
    Pause_HighlightRows(true);
    pause_layer_mask_or(0, 0x08);
    // If the player may not stay paused, the menu goes to page 11, which ignores touches and
    // answers the confirm button alone.
    if (may_stay_paused()) {
        pause_layer_mask_or(0, 0x04);
        pause_layer_mask_or(1, 0x03);
        p.nextPage = 3;
    } else {
        p.nextPage = 11;
    }
}

void course_page(PauseWords& p) {
    static constexpr RowChoice kRows[4] = {{24, kResume, 0, false}, {64, 7, 83, false}, {104, 9, 84, false},
                                           {144, 19, 86, false}};
    PauseTouch t{};
    run_rows(p, kRows, 4, true, t);
}

void versus_setup(PauseWords& p) {
    PausePage_Versus(0);
    pause_set_rows(kRowsVersus, 3);
    Pause_HighlightRows(true);
    // The versus page asks the Player directly, where the course page uses pause_player_may_stay;
    // a refusal leads to the same page 11.
    if (Player_CanPauseNow()) {
        pause_layer_mask_and(0, static_cast<u8>(~0x08));
        pause_layer_mask_or(0, 0x04);
        pause_layer_mask_or(1, 0x03);
        p.nextPage = 5;
    } else {
        p.nextPage = 11;
    }
}

void versus_page(PauseWords& p) {
    // Both ways out, 19 through leave_course and 6 to the title, set the HUD's leave flag;
    // resuming does not.
    static constexpr RowChoice kRows[3] = {{40, kResume, 0, false}, {80, 19, 86, true}, {120, 6, 85, true}};
    PauseTouch t{};
    run_rows(p, kRows, 3, true, t);
}

void reduced_page(PauseWords& p) {
    if (!pause_confirm()) return;
    p.pressTimer = static_cast<u8>(kPausePressFrames * pause_divider());
    stage_pause_state() = 2;
    Sound::PlayBank2(kSoundResume);
}

void castle_quit_page(PauseWords& p) {
    static constexpr RowChoice kRows[3] = {{40, kResume, 0, false}, {80, 14, 94, false}, {120, 16, 95, false}};
    PauseTouch t{};
    // This page does not wait for the cooldown, unlike the other row pages.
    run_rows(p, kRows, 3, false, t);
}

void saving_wait(PauseWords& p) {
    // The save runs on the first step only, while the timer is still full; the countdown below
    // then moves it off that value.
    if (p.timer == kSaveTimer) SaveGame();
    if (p.timer == 0) {
        // The cursor still tells which row led here: 1 leaves for the title, and any other value
        // goes back to the game once the wait is over.
        if (p.cursor == 1) {
            Scene::StartSceneFade(1, 0, 0);
            p.leaving = 1;
            Pause_Close();
            stage_event_flags() |= kEventLeaving;
            Sound::StopMusic(10);
        } else {
            stage_pause_state() = 2;
        }
        return;
    }
    const u8 before = p.timer;
    p.timer = pause_lose(p.timer, pause_divider());
    // Half-way: a divider that does not divide 60 passes it without landing.
    if (before > 60 && p.timer <= 60) Text_BeginMessage(662);
}

void no_save_page(PauseWords& p) {
    const PauseTouch t = pause_touch();
    const bool confirm = pause_confirm();
    // A held stylus does nothing here, so the touch that opened the question cannot also answer
    // it.
    if (!t.fresh && !confirm) return;
    int answer = -1;
    if (pause_touch_in(t, 40, 120, 152, 184) || (confirm && p.cursor == 0))
        answer = 0;
    else if (pause_touch_in(t, 136, 216, 152, 184) || (confirm && p.cursor == 1))
        answer = 1;
    if (answer < 0) return;
    const u32 d = pause_divider();
    // The press is shown only when the answer was already under the cursor. Either way the answer
    // is final and page 18 follows.
    if (p.cursor == answer) p.pressTimer = static_cast<u8>(kPausePressFrames * d);
    // The cursor carries the answer over to page 18, where 0 quits to the title and anything else
    // resumes.
    p.cursor = static_cast<u8>(answer);
    Pause_HighlightYesNo(false);
    stage_input_wait() = static_cast<u8>(kPauseWaitFrames * d);
    p.nextPage = 18;
    Sound::PlayBank2(answer == 0 ? 96 : kSoundResume);
}

void leave_course(PauseWords& p) {
    // Outside versus the level is loaded directly and state 2 ends the pause; in versus a scene
    // fade takes over and the pause is closed here. Both set the leaving word and the event flag.
    if (!pause_versus_running()) {
        LoadLevelNoReturn(2, 0, 255, 0);
        p.leaving = 1;
        stage_event_flags() |= kEventLeaving;
        stage_pause_state() = 2;
    } else {
        Scene::StartSceneFade(6, 1, 0);
        p.leaving = 1;
        Pause_Close();
        stage_event_flags() |= kEventLeaving;
    }
}

}  // namespace

bool pause_confirm() { return Message::CheckAdvanceInput() != 0; }

void pause_set_rows(u8 table, u8 count) {
    PauseWords& p = pause_words();
    p.rowTable = table;
    p.rowCount = count;
}

void pause_quit_to_title() {
    Scene::StartSceneFade(1, 0, 0);
    pause_words().leaving = 1;
    Pause_Close();
    stage_event_flags() |= kEventLeaving;
}

void pause_page_step(u8 page) {
    PauseWords& p = pause_words();
    // Pages mostly come in pairs: a set-up draws once and names its waiting page in nextPage.
    // Choosing the control mode from the castle page runs 0, 1, 7, 8, and back returns to 0.
    switch (page) {
        case 0: castle_setup(p); break;
        case 1: castle_page(p); break;
        case 2: course_setup(p); break;
        case 3: course_page(p); break;
        case 4: versus_setup(p); break;
        case 5: versus_page(p); break;
        case 6: pause_quit_to_title(); break;
        case 7:
        case 9: pause_option_page_setup(page); break;
        case 8: pause_control_mode_page(); break;
        case 10: pause_sound_page(); break;
        case 11: reduced_page(p); break;
        case 12:
            PausePage_Message(656);
            pause_set_rows(kRowsCastleQuit, 3);
            p.nextPage = 13;
            break;
        case 13: castle_quit_page(p); break;
        case 14:
            Text_BeginMessage(661);
            p.timer = kSaveTimer;
            pause_layer_mask_and(0, static_cast<u8>(~0x02));
            p.nextPage = 15;
            break;
        case 15: saving_wait(p); break;
        case 16:
            PausePage_YesNo(663);
            // The cursor starts on "no", so a hasty confirm press does not quit without saving.
            p.cursor = 1;
            Pause_HighlightYesNo(true);
            p.nextPage = 17;
            break;
        case 17: no_save_page(p); break;
        case 18:
            if (p.cursor == 0)
                pause_quit_to_title();
            else
                stage_pause_state() = 2;
            break;
        case 19: leave_course(p); break;
        default: break;
    }
}
