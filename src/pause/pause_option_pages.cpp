// The pause menu's two option pages: the control-mode page (three modes, the
// OK and back buttons) with its page graphic by language, and the sound page
// (the sound output mode with its arrows, the backlight on and off, the OK
// and back buttons). A held stylus acts here too, but a touch that stays on
// the option it touched last does nothing more.

#include <cstdio>

#include "hal/cartridge/fs_catalogue.h"
#include "render/twod/twod_services.h"
#include "src/message/text_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_pages.h"
#include "src/pause/pause_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/twod_game_services.h"
#include "src/stage/stage_words.h"

namespace {

// Played when a choice is applied and the pause state goes to 2, on both pages; stepping through
// options and going back use other numbers.
constexpr u32 kSoundApply = 278;

// The control-mode page's graphic, by language and by how the pause opened.
u32 control_page_file(u8 language, bool with_select) {
    // Files run in steps of 1024 down from language 5. Language 3 gives 45057 - 2048 = 43009 with
    // select and 45065 - 2048 = 43017 without; a language outside 2 to 5 gets the lowest step,
    // 40961 or 40969.
    const u32 first = with_select ? 45057 : 45065;
    switch (language) {
        case 5: return first;
        case 4: return first - 1024;
        case 3: return first - 2048;
        case 2: return first - 3072;
        default: return first - 4096;
    }
}

// The compressed page graphic decoded into the sub BG1 map, never past it.
void load_page_graphic(u32 file) {
    const TextMemory map = text_layer_screen(1);
    u32 size = 0;
    const u8* bytes = cartridge_file_bytes(file, &size);
    // Without the map or the file the screen memory stays as it was, and the page set-up goes on
    // without its graphic.
    if (!map.data || !bytes) return;
    if (size >= 4 && bytes[0] == 'L' && bytes[1] == 'Z' && bytes[2] == '7' && bytes[3] == '7') {
        // The decoder gets the stream after its four-byte tag, so the size shrinks with the
        // pointer to keep the same end. A file without the tag is decoded from its first byte.
        bytes += 4;
        size -= 4;
    }
    const char* error = nullptr;
    lz77_decode(bytes, size, map.data, map.size, &error);
    if (error) std::fprintf(stderr, "[pause] page graphic %u: %s -- the page shows what was decoded\n", file, error);
}

void show_mode_screen(int mode) {
    const s32 control = pause_control_mode_screen(mode);
    if (control >= 0) pause_bg_control_set(kMainBg2Cnt, static_cast<u16>(control), 0);
}

// Both answers are set-up pages, 0 for the castle and 2 for a course, not the waiting pages 1 and
// 3: the rows must be drawn and their table set again before they can be answered.
u8 back_page() { return pause_current_course() == kCastleCourse ? 0 : 2; }

// The OK button's columns by language on the two pages.
bool in_ok(const PauseTouch& t, bool sound_page) {
    const u8 language = GetLanguage();
    int x0, x1;
    if (language == 5)
        x0 = sound_page ? 64 : 68, x1 = sound_page ? 176 : 168;
    else if (language == 3)
        x0 = sound_page ? 72 : 60, x1 = sound_page ? 168 : 176;
    else
        x0 = sound_page ? 80 : 76, x1 = sound_page ? 160 : 160;
    return pause_touch_in(t, x0, x1, 152, 184);
}
bool in_back(const PauseTouch& t) { return pause_touch_in(t, 216, 248, 152, 184); }

// A box of the touch's last position, held or new.
bool at(const PauseTouch& t, int x0, int x1, int y0, int y1) {
    // The right and bottom edges are outside the box, so boxes that touch never share a pixel: a
    // band from 32 to 64 takes y 63 but not y 64.
    return (t.touching || t.fresh) && t.x >= x0 && t.x < x1 && t.y >= y0 && t.y < y1;
}

// A press of the OK or back button (or the confirm button): the button row
// chosen and shown pressed.
void press_button(PauseWords& p, u8 row, bool back) {
    const u32 d = pause_divider();
    // The row is one past the page's last option, 3 on the control-mode page and 2 on the sound
    // page. Pause_DrawSprites tests for these values to put the hand on the buttons, and
    // backPressed tells it which one.
    p.cursor = row;
    p.buttonPress = 1;
    // The product is stored in a byte, so the frame count times the divider has to stay below 256
    // or the press would be cut short.
    p.pressTimer = static_cast<u8>(kPausePressFrames * d);
    p.backPressed = back ? 1 : 0;
    Pause_HighlightButtons(false);
    stage_input_wait() = static_cast<u8>(kPauseWaitFrames * d);
}

void set_backlight(PauseWords& p, bool off, u8 box) {
    const u32 d = pause_divider();
    // Only a real change reaches the backlight. Choosing the state it already has just lights the
    // box for a moment, with another sound.
    if ((p.backlightOff != 0) != off) {
        Sound::PlayBank2(102);
        Backlight_Set(!off);
    } else {
        Sound::PlayBank2(103);
        p.soundPressTimer[box] = static_cast<u8>(kPausePressFrames * d);
    }
    p.backlightOff = off ? 1 : 0;
}

}  // namespace

void pause_option_page_setup(u8 page) {
    PauseWords& p = pause_words();
    // One function sets up both pages: 7 is the control-mode page, and what follows the block is
    // for page 9.
    if (page == 7) {
        load_page_graphic(control_page_file(GetLanguage(), stage_pause_with_select() != 0));
        pause_set_rows(kRowsControl, 3);
        const u8 mode = game_control_mode();
        // A stored mode above 2 falls back to 0. The cursor and the selected mode start out equal,
        // so a new touch on the current mode applies it at once.
        p.selectedMode = p.cursor = mode < 3 ? mode : 0;
        PausePage_ControlMode(640);
        show_mode_screen(p.selectedMode);
        p.backPressed = p.buttonPress = 0;
        Pause_HighlightButtons(true);
        pause_layer_mask_and(0, static_cast<u8>(~0x0A));
        pause_layer_mask_or(0, 0x04);
        pause_layer_mask_or(1, 0x03);
        p.nextPage = 8;
        return;
    }
    const u32 mode = Sound::GetOutputMode();
    p.soundMode = static_cast<u8>(mode < 3 ? mode : 0);
    // The word holds "off", the reverse of what the backlight service reports, and is read afresh
    // each time the page is set up.
    p.backlightOff = Backlight_IsOn() ? 0 : 1;
    p.arrowSide = 0;
    PausePage_Sound(644 + p.soundMode);
    pause_set_rows(kRowsSound, 2);
    p.cursor = 0;
    Pause_HighlightSoundPage();
    p.backPressed = p.buttonPress = 0;
    Pause_HighlightButtons(true);
    pause_layer_mask_and(0, static_cast<u8>(pause_current_course() == kCastleCourse ? ~0x02 : ~0x04));
    p.nextPage = 10;
}

void pause_control_mode_page() {
    PauseWords& p = pause_words();
    // During the cooldown no input is read and lastTouched keeps its value.
    if (stage_pause_cooldown()) return;
    const PauseTouch t = pause_touch();
    const bool confirm = pause_confirm();
    const bool touching = t.touching || t.fresh;
    if (!touching && !confirm) {
        // Once the stylus is lifted the last option is forgotten, so touching the same one again
        // counts.
        p.lastTouched = 0;
        return;
    }
    const u32 d = pause_divider();
    int mode = -1;
    // The bands are 32 pixels tall and 40 apart: mode 1 takes y 72 to 103. A touch in the 8-pixel
    // gaps picks no mode.
    for (int m = 0; m < 3 && touching; ++m)
        if (at(t, 8, 248, 32 + 40 * m, 64 + 40 * m)) mode = m;
    const bool by_touch = mode >= 0;
    // The confirm button takes the mode under the cursor. With the cursor on the button row, 3, no
    // mode is set and the press falls through to the OK case below.
    if (!by_touch && confirm && p.cursor < 3) mode = p.cursor;
    if (mode >= 0) {
        if (by_touch) {
            // lastTouched holds the mode plus one, so that 0 can mean none. A held stylus acts
            // again only when it slides onto another mode.
            if (!t.fresh && p.lastTouched == mode + 1) return;
            p.lastTouched = static_cast<u8>(mode + 1);
        }
        show_mode_screen(mode);
        p.pressTimer = static_cast<u8>(kPausePressFrames * d);
        // A touch takes two steps: the first selects the mode, a new touch on the selected mode
        // applies it and ends the pause. Sliding only selects, since the touch is no longer new.
        // The confirm button applies in one step.
        if (!by_touch || (t.fresh && mode == p.selectedMode)) {
            Player_SetControlMode(static_cast<u32>(mode));
            stage_input_wait() = static_cast<u8>(kPauseWaitFrames * d);
            Sound::PlayBank2(kSoundApply);
            stage_pause_state() = 2;
        } else {
            p.selectedMode = static_cast<u8>(mode);
            p.buttonPress = 0;
            Pause_HighlightButtons(false);
            Sound::PlayBank2(91);
        }
        p.cursor = static_cast<u8>(mode);
        Pause_HighlightRows(false);
        return;
    }
    const bool ok = in_ok(t, false);
    // When the pause was opened with select there is no back button, so its area is dead.
    const bool back = !stage_pause_with_select() && in_back(t);
    if (ok || back || confirm) {
        // Back keeps the selected mode too: the two buttons differ in where they lead, not in what
        // they store.
        Player_SetControlMode(p.selectedMode);
        press_button(p, 3, back);
        if (back) {
            Sound::PlayBank2(92);
            p.nextPage = back_page();
        } else {
            Sound::PlayBank2(kSoundApply);
            stage_pause_state() = 2;
        }
        return;
    }
    // A touch outside every option also clears the memory, so sliding off an option and back onto
    // it acts again.
    p.lastTouched = 0;
}

void pause_sound_page() {
    PauseWords& p = pause_words();
    const PauseTouch t = pause_touch();
    const bool confirm = pause_confirm();
    if (!(t.touching || t.fresh) && !confirm) {
        p.lastTouched = 0;
        return;
    }
    const u32 d = pause_divider();
    // 1 the left arrow, 2 the mode row and the right arrow, 3 "on", 4 "off",
    // 5 the backlight row's label.
    u8 control = 0;
    // The first box that holds the touch wins, and 0 means that the touch is on no option.
    if (at(t, 92, 108, 48, 64))
        control = 1;
    else if (at(t, 8, 64, 40, 72) || at(t, 112, 232, 40, 72) || at(t, 236, 252, 48, 64))
        control = 2;
    else if (at(t, 112, 168, 88, 120))
        control = 3;
    else if (at(t, 176, 232, 88, 120))
        control = 4;
    else if (at(t, 8, 80, 88, 120))
        control = 5;
    if (control) {
        if (!t.fresh && p.lastTouched == control) return;
        p.lastTouched = control;
        if (control <= 2) {
            if (control == 1) {
                // The three modes form a ring: one step back from 0 gives 2, and one step forward
                // from 2 gives 0.
                p.soundMode = static_cast<u8>(p.soundMode == 0 ? 2 : p.soundMode - 1);
                p.arrowSide = 2;
            } else {
                p.soundMode = static_cast<u8>(p.soundMode >= 2 ? 0 : p.soundMode + 1);
                p.arrowSide = 1;
            }
            p.arrowTimer = static_cast<u8>(kPauseArrowFrames * d);
            p.cursor = 0;
            p.labelTimer = 8;
            // Each step takes effect at once, so the player hears the mode while choosing. Back
            // does not restore the earlier one.
            Sound::SetOutputMode(p.soundMode);
            Sound::PlayBank2(100);
            PausePage_Sound(644 + p.soundMode);
        } else {
            if (control == 3) {
                set_backlight(p, false, 0);
            } else if (control == 4) {
                set_backlight(p, true, 1);
            } else {
                // The label flips the state. The flip comes first because the new value is also
                // the index of the box to light: 0 for on, 1 for off.
                p.backlightOff ^= 1;
                Backlight_Set(!p.backlightOff);
                p.soundPressTimer[p.backlightOff] = static_cast<u8>(kPausePressFrames * d);
                Sound::PlayBank2(102);
            }
            p.cursor = 1;
        }
        Pause_HighlightSoundPage();
        return;
    }
    const bool ok = in_ok(t, true);
    const bool back = in_back(t);
    // Without a touch on an option the confirm button always means OK here, whatever row the
    // cursor is on.
    if (ok || back || confirm) {
        press_button(p, 2, back);
        Pause_HighlightSoundPage();
        if (back) {
            Sound::PlayBank2(93);
            p.nextPage = back_page();
        } else {
            Sound::SetOutputMode(p.soundMode);
            Sound::PlayBank2(kSoundApply);
            stage_pause_state() = 2;
        }
        return;
    }
    p.lastTouched = 0;
}
