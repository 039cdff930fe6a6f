// The star select scene: its open slots, its start, its frame and its end.
#include "src/scenes/star_select.h"

#include <cstdlib>
#include <cstring>

#include "hosting/message/message_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/fbase.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/models/bmd.h"
#include "src/sound/sound_entries.h"
#include "src/twod/vram_banks.h"
#include "src/game_services.h"
#include "src/hud/hud_services.h"
#include "src/message/text_box.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scenes_services.h"

namespace {

constexpr u16 kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80, kDirections = 0xF0;
constexpr u8 kNone = 0xFF, kNoIcon = 3;
constexpr u32 kMoveSound = 302, kChooseSound = 60;
// Course 14 still counts as a main course: main_course() accepts it, and 15 is the first secret
// one.
constexpr int kSecretCourse = 14, kLevelScene = 3;
constexpr u8 kExitFrames = 16;
// Calls between repeats of a held key. The stars repeat after 16, then every 8; the character
// cursor takes one more each time (17, then 9), because its timer still returns on the call that
// brings it to 0.
constexpr u16 kRepeatFirst = 16, kRepeatNext = 8;
constexpr s16 kArrowIdle = 120;

int course_of_level() { return GetCourseOfLevel(starsel_level()); }
bool main_course(int course) { return course <= kSecretCourse; }
u32 frame_step() { return game_frame_step_word(); }
u8 character() { return static_cast<u8>(starsel_current_character() & 3); }
bool fading() {
    auto* f = static_cast<Fader*>(game_current_fader());
    return f && FaderOps::IsBetweenStartAndEnd(f);
}
bool open(const dScStarSel_c* s, int slot) { return slot >= 0 && slot < kStarSlots && (s->selectableMask >> slot & 1); }
// The icon row exists only while the current character is 3, and only with a second unlocked
// character to offer.
bool swap_row(const dScStarSel_c* s) { return s->unlockedCount > 1 && character() == 3; }

const u8* touch() { return hud_touch_record(GetLocalPlayerIndex()); }
// False on a null record, so a caller may read the position bytes t[2] and t[3] once this has
// answered true.
bool new_touch() {
    const u8* t = touch();
    return t && t[0] && t[1];
}

// The k-th unlocked character among 0, 1, 2.
int unlocked_nth(int k) {
    // k drops only at an unlocked character, since && skips the decrement otherwise. With 0 and 2
    // unlocked, k = 1 becomes 0 at character 0, passes over 1 and returns 2. A k past the last one
    // falls through to 0.
    for (int c = 0; c < 3; ++c)
        if (SaveData::IsUnlockBitSet(c) && k-- == 0) return c;
    return 0;
}

// A nonzero choice blocks a second one, and the countdown makes Behavior leave 16 frame steps
// later. The star is not stored here: `selected` is read when the scene leaves.
void take_star(dScStarSel_c* s) {
    s->chosenCharacter = kNoIcon;
    s->cursorRow = 2;
    s->iconBounceTimer = static_cast<u8>(6 * frame_step());
    s->choice = 1;
    s->exitCountdown = kExitFrames;
    Sound::PlayBank2(kChooseSound + character());
}

// Leaves by the same countdown as take_star. The sound is picked by the current character, not by
// ch.
void take_character(dScStarSel_c* s, int ch) {
    s->chosenCharacter = static_cast<u8>(ch);
    starsel_level_character_set(s->chosenCharacter);
    if (s8* swap = game_queued_swap()) *swap = static_cast<s8>(ch);  // the Player takes it at its entrance
    s->choice = 2;
    s->iconBounceTimer = static_cast<u8>(3 * frame_step());
    s->exitCountdown = kExitFrames;
    Sound::PlayBank2(kChooseSound + character());
}

// The character icons: their start and step by the unlocked count.
void lay_out_icons(dScStarSel_c* s) {
    StarSelData d{};
    if (!starsel_scene_data(&d)) return;
    const int n = s->unlockedCount;
    int k = 0;
    for (int c = 0; c < 3; ++c) {
        // k advances only for unlocked characters, so a locked one leaves no gap: with 0 and 2
        // unlocked, character 2 stands one step from the start. The results are stored by
        // character, which is how the touch test looks them up.
        if (!SaveData::IsUnlockBitSet(c)) continue;
        if (d.iconStart[0] && d.iconStep[0]) s->iconX[c] = static_cast<u8>(d.iconStart[0][n] + k * d.iconStep[0][n]);
        if (d.iconStart[1] && d.iconStep[1]) s->iconY[c] = static_cast<u8>(d.iconStart[1][n] + k * d.iconStep[1][n]);
        if (d.iconStart[2]) s->iconSprite[c] = static_cast<u8>(d.iconStart[2][n] + k);
        ++k;
    }
}

// A word of the local player's pad words: held keys at +0, newly pressed at +2.
u16 local_pad_word(u32 at) { return PadState_Word(GetLocalPlayerIndex(), at); }

}  // namespace

u16 starsel_pad_word() { return local_pad_word(0); }
u16 starsel_pad_pressed() { return local_pad_word(2); }

// A new touch is handled first and ends the call even when it hits nothing, so keys count only on
// calls without one. Touches work in any input phase; the keys need the phase and the cursor row
// checked below.
void StarSel_TouchAndCharacterKeys(dScStarSel_c* s) {
    const u8* t = touch();
    if (new_touch()) {
        const int x = t[2], y = t[3], dy = y - s->rowY;
        // An 80 by 80 box around x 128 and rowY. With rowY 136 it covers y 96 to 175, and with 96
        // it covers 56 to 135, both clear of the star band above y 40.
        if (x >= 88 && x <= 167 && dy >= -40 && dy <= 39) {
            take_star(s);
            return;
        }
        if (!swap_row(s)) return;
        for (int c = 0; c < 3; ++c) {
            if (!SaveData::IsUnlockBitSet(c)) continue;
            const int ix = x - s->iconX[c], iy = y - s->iconY[c];
            if (ix < -24 || ix > 23 || iy < -24 || iy > 18) continue;
            s->cursorRow = 1;
            s->characterCursor = static_cast<u8>(StarSel_CursorOfCharacter(s, c));
            take_character(s, c);
            return;
        }
        return;
    }
    const u16 held = starsel_pad_word(), pressed = starsel_pad_pressed();
    // Letting go clears the timer, so the next press moves at once. Changing from Left to Right
    // without a gap still waits for the timer.
    if (starsel_control_mode() != 0 || !(held & (kLeft | kRight))) {
        s->characterRepeatTimer = 0;
        return;
    }
    if (s->characterRepeatTimer > 0) {
        --s->characterRepeatTimer;
        return;
    }
    if (s->inputPhase == 0 || s->cursorRow != 1 || s->unlockedCount < 3) return;
    const bool fresh = pressed & (kLeft | kRight);
    s->characterRepeatTimer = fresh ? kRepeatFirst : kRepeatNext;
    // unlockedCount includes character 3, which has no icon here: all four unlocked give three
    // icons, cursor 0 to 2.
    const int last = s->unlockedCount - 2;
    const int to = s->characterCursor + ((held & kLeft) ? -1 : 1);
    if (to < 0 || to > last) return;
    s->characterCursor = static_cast<u8>(to);
    interface_sound(kMoveSound);
}

namespace {

// Gathers the new star in `candidate`, first from the touch and then from the keys, and commits it
// once at the end, so the name is redrawn only when the star really changed.
void star_row(dScStarSel_c* s) {
    int candidate = s->selected;
    const u8* t = touch();
    if (t && t[0] && t[3] < 40) {
        for (int j = 0; j < s->starCount; ++j) {
            const int dx = t[2] - s->starX[j];
            if (!open(s, j) || dx < -8 || dx >= 8) continue;
            // A held stylus can slide from star to star; resting on the selected one restarts
            // neither the wobble nor the sound.
            if (t[1] || j != s->selected) s->wobbleTimer = static_cast<u8>(3 * frame_step());
            if (j != s->selected) interface_sound(kMoveSound);
            candidate = j;
            s->cursorRow = 0;
            break;
        }
    }
    const u16 held = starsel_pad_word(), pressed = starsel_pad_pressed();
    if (s->inputPhase == 2 && s->cursorRow == 0 && starsel_control_mode() == 0) {
        for (const u16 key : {kLeft, kRight}) {
            // A fresh press ignores the timer, a held key waits for it. Left is tried first, and
            // the loop ends at the first key that acts.
            if (!(held & key) || (!(pressed & key) && s->starRepeatTimer != 0)) continue;
            s->starRepeatTimer = (pressed & key) ? kRepeatFirst : kRepeatNext;
            const int step = key == kLeft ? -1 : 1;
            // Walks over closed slots to the next open one and stays put at the edge. With mask
            // 1011 in binary, Right from slot 1 lands on slot 3.
            for (int j = candidate + step; j >= 0 && j < s->starCount; j += step) {
                if (!open(s, j)) continue;
                candidate = j;
                interface_sound(kMoveSound);
                break;
            }
            break;
        }
    }
    if (candidate != s->selected) {
        s->selected = static_cast<u8>(candidate);
        StarSel_DrawStarName(candidate);
        s->wobbleTimer = static_cast<u8>(3 * frame_step());
    }
    if (s->choice == 0) StarSel_TouchAndCharacterKeys(s);
}

// Runs after star_row and the confirm test in Behavior, so the key that ends phase 0 neither moves
// a star nor chooses one in the same call.
void rows_and_phase(dScStarSel_c* s, bool confirm) {
    const u16 pressed = starsel_pad_pressed();
    const bool pad = starsel_control_mode() == 0;
    if (s->inputPhase == 0) {
        if (confirm || (pad && (pressed & kDirections))) {
            interface_sound(kMoveSound);
            // Left or Right goes to phase 1, where star_row still ignores the keys; another key
            // press is needed to reach phase 2. Up, Down or a confirm goes there directly.
            s->inputPhase = pad && (pressed & (kLeft | kRight)) ? 1 : 2;
            s->cursorRow = 0;
        }
        return;
    }
    if (s->inputPhase == 1) {
        if (pressed) s->inputPhase = 2;
        return;
    }
    if (!pad) return;
    int row = s->cursorRow;
    if (pressed & kUp) --row;
    else if (pressed & kDown) ++row;
    else return;
    // Without an icon row, row 1 is stepped over: Down from 0 gives 2, Up from 2 gives 0. The rows
    // do not wrap.
    if (row == 1 && !swap_row(s)) row = s->cursorRow == 0 ? 2 : 0;
    if (row < 0 || row > 2) return;
    // Entering the icon row puts the cursor on the middle of three icons, otherwise on the first.
    if (row == 1 && s->cursorRow != 1) s->characterCursor = s->unlockedCount == 4 ? 1 : 0;
    s->cursorRow = static_cast<u8>(row);
    interface_sound(kMoveSound);
}

// The arrow's bounce series: five bounces of falling strength, then a rest.
void arrow_step(dScStarSel_c* s) {
    if (swap_row(s)) return;
    if (s->arrowState == 0) {
        // Counts down to 0 and then starts the series in the same call, falling through into state
        // 1 below.
        if (s->arrowIdleTimer > 0 && --s->arrowIdleTimer > 0) return;
        s->arrowState = 1;
        s->arrowOffset = 0;
        s->arrowVelocity = s->arrowRestVelocity = -1024;
    }
    if (s->arrowState == 1) {
        // The first bounce starts at -1024: offsets run -768, -1280, -1536, -1536, -1280, -768, 0,
        // and state 2 then swings up to 768 and back to 0.
        s->arrowVelocity = static_cast<s16>(s->arrowVelocity + 256);
        s->arrowOffset = static_cast<s16>(s->arrowOffset + s->arrowVelocity);
        if (s->arrowOffset >= 0) s->arrowState = 2;
        return;
    }
    s->arrowVelocity = static_cast<s16>(s->arrowVelocity - 256);
    s->arrowOffset = static_cast<s16>(s->arrowOffset + s->arrowVelocity);
    if (s->arrowOffset > 0) return;
    s->arrowRestVelocity = static_cast<s16>(s->arrowRestVelocity + 128);
    // Start speeds run -1024, -896, -768, -640, -512; the next, -384, fails this test and ends the
    // series.
    if (s->arrowRestVelocity < -384) {
        s->arrowVelocity = s->arrowRestVelocity;
        s->arrowState = 1;
    } else {
        s->arrowOffset = 0;
        s->arrowState = 0;
        s->arrowIdleTimer = kArrowIdle;
    }
}

}  // namespace

int StarSel_CharacterAtCursor(const dScStarSel_c* s, int cursor) {
    if (s->unlockedCount == 4) {
        StarSelData d{};
        return starsel_scene_data(&d) && d.cursorCharacters && cursor >= 0 && cursor < 3 ? d.cursorCharacters[cursor] : 0;
    }
    if (s->unlockedCount >= 2) return unlocked_nth(cursor);
    return 0;
}

// Inverse of StarSel_CharacterAtCursor by search, so both follow the same order. A character not
// found gives cursor 0.
int StarSel_CursorOfCharacter(const dScStarSel_c* s, int ch) {
    for (int k = 0; k < 3; ++k)
        if (StarSel_CharacterAtCursor(s, k) == ch) return k;
    return 0;
}

StarSlotLayout starsel_slot_layout(int course) {
    StarSlotLayout l{};
    int n = CountStarsCollectedInLevelToDisplay(static_cast<u32>(course));
    // Star 0 has no slot: slot j stands for star j + 1, so it must not count towards the stars the
    // loop looks for.
    if (SaveData::IsStarCollected(course, 0)) --n;
    int selected = -1, j = 0, collected = 0;
    bool some_open = false;
    // Stops at the last collected star. With stars 1 and 4 collected, slots 0 to 3 are shown; 0
    // and 3 are open as collected, 1 as the first missing star, and 2 stays closed.
    for (int b = 1; collected < n && j < kStarSlots; ++j, ++b) {
        if (SaveData::IsStarCollected(course, b)) {
            l.mask = static_cast<u8>(l.mask | 1u << j);
            ++collected;
        } else {
            if (selected < 0) {
                selected = j;
                l.mask = static_cast<u8>(l.mask | 1u << j);
            }
            some_open = true;
        }
    }
    // With no gap among the collected stars, one more slot is opened for the next star: stars 1 to
    // 3 give four slots with slot 3 preselected, and no stars give one slot.
    if (!some_open && n != kStarSlots && j < kStarSlots) {
        if (selected < 0) {
            selected = j;
            l.mask = static_cast<u8>(l.mask | 1u << j);
        }
        ++j;
    }
    l.count = static_cast<u8>(j);
    l.selected = static_cast<u8>(selected < 0 ? 0 : selected);
    // Centres the row, 35 apart: three slots stand at 93, 128, 163 and four at 76, 111, 146, 181.
    u8 x = static_cast<u8>(((l.count & 1) ? 128 : 146) - (l.count / 2) * 35);
    for (int i = 0; i < l.count; ++i, x = static_cast<u8>(x + 35)) l.x[i] = x;
    return l;
}

// Order matters: the slot layout sets `selected` before the texts are drawn, and unlockedCount
// must be known before swap_row and lay_out_icons use it. Timers not set here, such as
// exitCountdown, rely on the record having been cleared beforehand.
s32 dScStarSel_c::InitResources() {
    const int course = course_of_level();
    starsel_display_setup(this, course);
    if (main_course(course)) {
        const StarSlotLayout l = starsel_slot_layout(course);
        starCount = l.count;
        selectableMask = l.mask;
        selected = l.selected;
        for (int i = 0; i < kStarSlots; ++i) starX[i] = l.x[i];
    }
    starsel_texts(this, course);
    unlockedCount = 0;
    for (int c = 0; c < 4; ++c) unlockedCount = static_cast<u8>(unlockedCount + (SaveData::IsUnlockBitSet(c) ? 1 : 0));
    rowY = 96;
    if (main_course(course)) {
        if (swap_row(this)) rowY = 136;
        if (unlockedCount > 1) lay_out_icons(this);
    }
    chosenCharacter = kNone;
    cursorRow = 0;
    faceSpin = 0;
    arrowIdleTimer = kArrowIdle;
    inputPhase = 0;
    faceScaleX = faceScaleY = swapIconScaleX = swapIconScaleY = otherIconsScale = 4096;
    choice = iconToggle = faceStep = 0;
    starsel_layers_shown();
    characterAtEntry = character();
    game_frame_step_word() = 1;
    return 1;
}

// While a fade runs, input and the other timers stand still; only the star repeat timer keeps
// counting.
s32 dScStarSel_c::Behavior() {
    if (!fading()) {
        const int course = course_of_level();
        if (wobbleTimer) --wobbleTimer;
        if (iconBounceTimer) --iconBounceTimer;
        bool leave = false;
        if (exitCountdown) {
            // Clamped because the subtraction is unsigned: with a step of 3 the count goes 16, 13,
            // 10, 7, 4, 1, then 0 instead of wrapping.
            exitCountdown = static_cast<u8>(exitCountdown > frame_step() ? exitCountdown - frame_step() : 0);
            leave = exitCountdown == 0;
        }
        const bool confirm = Message::CheckAdvanceInput() != 0;
        if (!main_course(course) && confirm) leave = true;
        if (leave) {
            Scene::StartSceneFade(kLevelScene, 0, 0);
            FaderOps::SetFadeKind(default_fader(), 0x7FFF);
            // Acts count from 1, so slot 0 is act 1. Read now, not when the choice was made.
            game_level_words().pending_act = main_course(course) ? static_cast<u8>(selected + 1) : 1;
        } else if (main_course(course)) {
            if (inputPhase != 0 && confirm) {
                // With an icon row, a confirm on the stars only moves down to row 2; a second
                // confirm there takes the star.
                if (cursorRow == 0 && swap_row(this)) {
                    cursorRow = 2;
                    interface_sound(kMoveSound);
                } else if (!choice) {
                    if (cursorRow == 1) {
                        take_character(this, StarSel_CharacterAtCursor(this, characterCursor));
                    } else {
                        take_star(this);
                    }
                }
            } else {
                star_row(this);
            }
            rows_and_phase(this, confirm);
            arrow_step(this);
        }
    }
    if (starRepeatTimer) --starRepeatTimer;
    return 1;
}

s32 dScStarSel_c::CleanupResources() {
    constexpr u32 kPowcnt1 = 0x04000304;
    ReleaseSceneFileList();
    Sound::ClearPlayerMusicByte();
    io_write(kPowcnt1, io_read(kPowcnt1, 2) | 0x8000, 2);  // the main engine back on the upper screen
    return 1;
}

void dScStarSel_c::Destroy() {
    seat_bind(this, image_scene_table(kStarSelectScene));
    // The models as an array destructor takes them: the last one first.
    openStarModel.Destroy();
    collectedStarModel.Destroy();
    // The base table goes in only after both models are gone, in the C++ order of members before
    // base. The explicit destructor call does not itself free the object's memory.
    seat_bind(this, dbase_seat());
    static_cast<fBase_c*>(this)->~fBase_c();
}
