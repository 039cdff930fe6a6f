// The star-save dialog of the castle after a course was left with a new star:
// the course's coins counted one a frame with a life for every 50, the coin
// record raised, then the three choices (save and continue, save and quit,
// continue without saving) and the saving; and its star sprite, whose palette
// cycles through palette file 602.

#include <cstdint>
#include <cstring>

#include "hosting/entries/special_entries.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/message/text_box.h"
#include "src/pause/pause.h"
#include "src/pause/pause_pages.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr s32 kJingle = 35;
constexpr fx32 kJingleRate = 87654;
// Step 4 loads this value and saving() calls SaveGame when it finds exactly it, so both must use
// the constant. It also has to lie above 60, or message 662 would not appear.
constexpr u8 kSaveTimer = 120;
constexpr u32 kStarPalette = 602;
constexpr u32 kMainObjPalette = 0x05000200, kStarPaletteOffset = 448;

int dialog_course() { return pause_previous_course(); }

// The coins of the course just left: the local player's coin counter (the
// HUD's), which a castle entered with a new star keeps.
s32 course_coins() {
    const s32* coins = player_coin_count(GetLocalPlayerIndex());
    return coins && *coins > 0 ? *coins : 0;
}
void clear_course_coins() {
    if (s32* coins = player_coin_count(GetLocalPlayerIndex())) *coins = 0;
}

void start_jingle() {
    Sound::FadeMusicTo(kJingle, 20, 127, kJingleRate, 0);
    pause_words().jinglePlaying = 1;
}

void open_page(PauseWords& p, int course) {
    pause_bg_control_set(kSubBg1Cnt, 0xD00, 0x43);
    PausePage_MessageWithCourse(634, course);
    pause_set_rows(kRowsStarSave, 3);
    stage_words().newCoinRecord = 0;
    p.cursor = 0;
    Pause_HighlightRows(true);
    pause_layer_mask_or(0, 0x08);
    p.coinTally = 0;
    stage_star_save_step() = 1;
    p.jinglePlaying = 0;
    // The step is already 1 here: without coins, count_coins finds 0 < 0 false on its first run
    // and goes straight to its closing part.
    if (course_coins() == 0) return;
    if (star_collect_words().newStar) start_jingle();
    stage_input_wait() = 30;
}

// One coin a step; the coins a u8 tally can count (a counter above 255 is
// counted to 255, where the tally ends).
void count_coins(PauseWords& p, int course) {
    const u32 coins = course_coins() < 255 ? static_cast<u32>(course_coins()) : 255;
    // The coin counter is read again on each call, so it must stay untouched until the tally has
    // caught up with it.
    if (p.coinTally < coins) {
        ++p.coinTally;
        if (p.coinTally % 50 == 0) {
            AddLives(1);
            sound_ensure_init_play(3, 110);
        }
        // With 3 coins, the first two calls end here, the third goes on to the jingle and the
        // record, and a fourth closes the count.
        if (p.coinTally < coins) {
            Sound::PlayBank2(21);
            return;
        }
        if (star_collect_words().newStar) start_jingle();
        stage_input_wait() = 30;
        if (course > 20) return;
        if (course >= 15) {
            Sound::PlayBank2(34);
            start_jingle();
        } else if (SaveData::GetCoinRecord(course) < p.coinTally) {
            SaveData::SetCoinRecord(course, p.coinTally);
            stage_words().newCoinRecord = 1;
            Sound::PlayBank2(34);
        }
        return;
    }
    // Courses 15 to 20 start the jingle with their last coin above; without coins that branch
    // never ran, so it starts here.
    if (course >= 15 && course <= 20 && coins == 0) start_jingle();
    stage_input_wait() = 60;
    clear_course_coins();
    stage_star_save_step() = 2;
}

void choice_page() {
    pause_bg_control_set(kMainBg2Cnt, pause_current_course() == kCastleCourse ? 0x1210 : 0x1010, 0x43);
    clear_course_coins();
    pause_reset_bg_offsets();
    // Both masks are read before the layers below are switched on. With sub at 0x10, 0x10 ^ 0x10
    // passes 0; read afterwards it would be 0x13 and pass 0x03.
    const u8 main = game_display_layer_mask(0), sub = game_display_layer_mask(1);
    pause_layer_mask_or(0, 0x04);
    pause_layer_mask_or(1, 0x03);
    pause_darken((main ^ 0x18u) & 0x1F, (sub ^ 0x10u) & 0x1F);
    stage_star_save_step() = 3;
}

void choose(PauseWords& p) {
    const PauseTouch t = pause_touch();
    const bool confirm = pause_confirm();
    if (!t.fresh && !confirm) return;
    int row = -1;
    static constexpr int kTops[3] = {40, 80, 120};
    // The first matching row wins, whether by touch or by the confirm button. Rows start 40 apart
    // and are 32 high, so the strip between 72 and 80 belongs to none.
    for (int r = 0; r < 3 && row < 0; ++r)
        if (pause_touch_in(t, 8, 248, kTops[r], kTops[r] + 32) || (confirm && p.cursor == r)) row = r;
    if (row < 0) return;
    static constexpr u32 kSounds[3] = {87, 88, 89};
    Sound::PlayBank2(kSounds[row]);
    // Row 2 goes past the two saving steps. Rows 0 and 1 both save, and finish() tells them apart
    // by the cursor, which must keep the choice until then.
    stage_star_save_step() = row == 2 ? 6 : 4;
    const u32 d = pause_divider();
    // Compared before the cursor moves below, so the press timer starts only for a row that was
    // already selected. The scaled frame count is cut to a byte.
    if (p.cursor == row) p.pressTimer = static_cast<u8>(kPausePressFrames * d);
    p.cursor = static_cast<u8>(row);
    Pause_HighlightRows(false);
    stage_input_wait() = static_cast<u8>(kPauseWaitFrames * d);
}

void saving(PauseWords& p) {
    if (p.timer == kSaveTimer) SaveGame();
    const u8 before = p.timer;
    p.timer = pause_lose(p.timer, pause_divider());
    // Tests for crossing 60 rather than for equality, because a step may jump over it: going from
    // 64 to 57 still starts the message, and only once.
    if (before > 60 && p.timer <= 60) Text_BeginMessage(662);
    if (p.timer == 0) stage_star_save_step() = 6;
}

void finish(PauseWords& p) {
    if (p.jinglePlaying) {
        Sound::FadeMusicTo(kJingle, 127, 0, kJingleRate, 0);
        p.jinglePlaying = 0;
    }
    // Takes away bits 0x04 and 0x08, set by choice_page and open_page. The third choice arrives
    // without step 4, so 0x04 can still be on.
    pause_layer_mask_and(0, 0xF3);
    pause_layer_mask_and(1, 0xFC);
    io_write(kMainBlend, 0, 2);
    if (p.cursor == 1) {
        Scene::StartSceneFade(1, 0, 0);
        hud_state_byte() = 0;
        Sound::StopMusic(10);
        stage_event_flags() |= kEventLeaving;
        stage_event_flags_copy() |= kEventLeaving;
    } else {
        hud_state_byte() = 5;
    }
    p.cursor = 0;
    stage_words().newCoinRecord = 0;
    stage_star_save_step() = 0;
    stage_star_save_flag() = 0;
    // The star has been told: a later exit with entry mode 1 (the pause
    // menu's exit from the course) opens no second dialog for it.
    star_collect_words().newStar = 0;
}

}  // namespace

// A call runs at most one step. The path is 0 to 6 in order, except that the third choice jumps
// from 3 to 6. finish() puts the step back to 0, so a further call could open the dialog anew; the
// caller has to go by the star-save flag.
void StarSaveDialog_Step() {
    if (pause_dialog_waits()) return;
    PauseWords& p = pause_words();
    const int course = dialog_course();
    switch (stage_star_save_step()) {
        case 0: open_page(p, course); break;
        case 1: count_coins(p, course); break;
        case 2: choice_page(); break;
        case 3: choose(p); break;
        case 4:
            pause_bg_control_set(kSubBg1Cnt, 0xE00, 0);
            pause_layer_mask_and(0, static_cast<u8>(~0x04));
            Text_BeginMessage(661);
            p.timer = kSaveTimer;
            stage_star_save_step() = 5;
            break;
        case 5: saving(p); break;
        case 6: finish(p); break;
        default: break;
    }
}

void StarSaveDialog_DrawStar() {
    PauseWords& p = pause_words();
    p.starCounter = static_cast<u8>(p.starCounter + pause_divider());
    // The counter stays within 0 to 11, so the division by 4 below gives 0, 1 or 2 and the palette
    // offsets 0, 32 and 64.
    if (p.starCounter > 11) p.starCounter = 0;
    if (!stage_star_save_flag()) return;
    u32 size = 0;
    const u8* palette = cartridge_file_bytes(kStarPalette, &size);
    const u32 from = (p.starCounter / 4u) * 32u;
    // The test for 16 bytes comes first, as size - 16 is unsigned and would wrap for a shorter
    // file. The last offset, 64, needs a file of at least 80 bytes.
    if (palette && size >= 16 && from <= size - 16)
        std::memcpy(reinterpret_cast<void*>(std::uintptr_t{kMainObjPalette + kStarPaletteOffset}), palette + from, 16);
    const int course = dialog_course();
    const u8 language = GetLanguage();
    auto draw = [](PauseSprite s, int variant, s32 x, s32 y) {
        if (const void* def = pause_sprite(s, variant)) OAM::DrawSprite(0, def, x, y, -1, -1, 4096, 4096, 0, -1);
    };
    if (course >= 15 && course <= 20) draw(kSpriteStarBanner, language, 128, 56);
    if (stage_words().newCoinRecord) draw(kSpriteRecord, language, 128, course > 14 ? 112 : 128);
    if (stage_star_save_step() == 3) UpdateBottomScreenMode();
}

// ---- the dialog as the top-picture composition and its keys see it ----

bool clear_dialog_state(ClearDialogState* out) {
    if (!out) return false;
    const PauseWords& p = pause_words();
    // The state is filled in and true returned even when no dialog is open, so a caller has to
    // look at this flag.
    out->flag = stage_star_save_flag();
    out->step = stage_star_save_step();
    out->selected = p.cursor;
    out->buttons = 3;
    out->busy0 = p.pressTimer;
    out->busy1 = stage_input_wait();
    return true;
}

void clear_dialog_highlight(int selected) {
    PauseWords& p = pause_words();
    // choose() compares the cursor with rows 0 to 2; with any other value the confirm button would
    // find no row.
    if (selected < 0 || selected > 2) return;
    p.cursor = static_cast<u8>(selected);
    Pause_HighlightRows(false);
}
