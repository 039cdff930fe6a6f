// The pause menu's opening and closing, its per-frame step (the timers and the
// page of the frame), the music at both ends, and what the pages and dialogs
// share: the divider, the touch, a row's choice, the layer masks, the BG
// offsets and the darkening of both engines.

#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/pause/pause.h"
#include "src/pause/pause_pages.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/g2_blend.h"
#include "src/stage/stage_words.h"

namespace {

// PauseWords may grow only within these 128 bytes; the static_assert beside the struct guards the
// same limit.
VX_IMAGE_BAND_OBJECT(PauseWords, vornax_band_pause, 128);

constexpr u32 kSubDispcnt = 0x04001000;
constexpr u32 kMusicDimRate = 51609;
constexpr u8 kMusicDimVolume = 64;
// Bit 7 of music_.spare marks that no volume is saved, and 255 sets that bit. A saved volume has
// to stay below 128 to be told apart from it.
constexpr u8 kNoSavedVolume = 255;

// On these levels the pause turns the music down; on the others it pauses the sequences of groups
// 0 and 1.
bool castle_indoor_level(int level) { return level == 2 || level == 4 || level == 5 || level == 50; }

}  // namespace

PauseWords& pause_words() { return vornax_band_pause; }

// ---- shared helpers ----

u32 pause_divider() {
    // A step word of 0 counts as 1, because the message window divides by this value and the
    // timers subtract it: 0 would divide by zero there and stop the countdowns here.
    const u32 d = game_frame_step_word();
    return d ? d : 1;
}

bool pause_player_may_stay() {
    const s16* health = game_player_health(GetLocalPlayerIndex());
    return Player_CanPauseNow() && health != nullptr && *health != 0;
}
int pause_current_course() { return GetCourseOfLevel(game_level_words().current_level); }
int pause_previous_course() { return GetCourseOfLevel(game_level_words().previous_level); }
int pause_star_number() { return game_level_words().current_act; }

bool pause_versus_running() { return game_level_words().versus_mode == 1 && stage_vs_match_state() == 0; }

PauseTouch pause_touch() {
    const LocalInputView in = local_input_view();
    return {in.touching != 0, in.touched != 0, in.x, in.y};
}

bool pause_touch_in(const PauseTouch& t, int x0, int x1, int y0, int y1) {
    // Only a newly begun touch counts, so a held stylus does not choose again each frame.
    return t.fresh && t.x >= x0 && t.x < x1 && t.y >= y0 && t.y < y1;
}

void pause_choose(u8 row, u8 next_page, u32 sound) {
    PauseWords& p = pause_words();
    const u32 d = pause_divider();
    // The old cursor has to be compared before it is overwritten, and the timer set before the
    // rows are drawn, since Pause_HighlightRows shows the cursor's row plain while pressTimer
    // runs. With a divider of 2 the look gets 8 and the wait 16, which last 4 and 8 steps.
    if (p.cursor == row) p.pressTimer = static_cast<u8>(kPausePressFrames * d);
    p.cursor = row;
    Pause_HighlightRows(false);
    stage_input_wait() = static_cast<u8>(kPauseWaitFrames * d);
    p.nextPage = next_page;
    Sound::PlayBank2(sound);
}

bool pause_dialog_waits() {
    PauseWords& p = pause_words();
    const u32 d = pause_divider();
    if (p.pressTimer) {
        p.pressTimer = pause_lose(p.pressTimer, d);
        if (p.pressTimer == 0) Pause_HighlightRows(false);
    }
    u8& wait = stage_input_wait();
    if (!wait) return false;
    wait = pause_lose(wait, d);
    // The step that brings the wait to 0 is still held; the dialog goes on with the next call.
    return true;
}

void pause_reset_bg_offsets() {
    BgOffsetCache::SetA(0, 0);
    BgOffsetCache::SetB(0, 0);
    BgOffsetCache::SetC(0, 0);
}

void pause_darken(u32 main_planes, u32 sub_planes) {
    G2::SetBlendBrightness(kMainBlend, main_planes | 0x20u, -7);
    G2::SetBlendBrightness(kSubBlend, sub_planes | 0x20u, -7);
}

void pause_layer_mask_or(int engine, u8 bits) {
    game_display_layer_mask_set(engine, static_cast<u8>(game_display_layer_mask(engine) | bits));
}
void pause_layer_mask_and(int engine, u8 bits) {
    game_display_layer_mask_set(engine, static_cast<u8>(game_display_layer_mask(engine) & bits));
}

void pause_bg_control_set(u32 address, u16 value, u16 keep) {
    const u16 old = static_cast<u16>(io_read(address, 2));
    // Bits set in keep survive from the old register value; the rest come from value.
    io_write(address, static_cast<u16>(value | (old & keep)), 2);
}

// ---- the music ----

void SoundGroups_SetPaused(u32 group, u32 paused) {
    if (group >= kSndGroups) return;
    SndPlayerRecords& r = snd_players();
    PauseWords& p = pause_words();
    const u8 want = paused ? 1 : 0;
    for (u32 i = 0; i < kSndPlayers; ++i) {
        SndPlayerObject& player = r.objects[i];
        if (player.state == kSndPlayerFree || player.group.get() != &r.groups[group]) continue;
        // The command goes out only on a change, with seqPaused remembering what each player was
        // last told, so repeated calls are harmless.
        if (p.seqPaused[i] == want) continue;
        SndCmd_PauseSeq(player.player_number, want);
        p.seqPaused[i] = want;
    }
}

void StopList_StopAll() {
    const u8* groups = pause_stop_list();
    if (!groups) return;
    for (int i = 0; i < kStopListGroups; ++i) SoundGroup_Stop(groups[i], 1);
}

void Pause_StopMusicForMatchEnd() {
    SoundGroups_SetPaused(0, 1);
    SoundGroups_SetPaused(1, 1);
    StopList_StopAll();
}

void Pause_MusicDim() {
    MusicState& m = sound_entry_state().music_;
    if (castle_indoor_level(game_level_words().current_level)) {
        // Saves only when nothing is saved yet; a second dim would otherwise store the dimmed 64
        // as the volume to return to.
        if (m.spare & 0x80) {
            // The volume has 12 fraction bits and only its whole part is kept: 100.5 comes back as
            // 100.
            m.spare = static_cast<u8>(m.musicVolume >> 12);
            pause_words().savedTarget = static_cast<u8>(m.musicVolumeTarget);
            m.musicVolume = fx32{kMusicDimVolume} << 12;
            m.musicVolumeTarget = kMusicDimVolume;
            m.musicFadeRate = kMusicDimRate;
        }
    } else {
        SoundGroups_SetPaused(0, 1);
        SoundGroups_SetPaused(1, 1);
    }
    StopList_StopAll();
    // These groups are stopped, not paused, and Pause_MusicRestore does not start them again.
    SoundGroup_Stop(13, 1);
}

void Pause_MusicRestore() {
    MusicState& m = sound_entry_state().music_;
    if (castle_indoor_level(game_level_words().current_level)) {
        if (!(m.spare & 0x80)) {
            // The volume jumps straight back, while the target is the one from before the pause,
            // so a fade that was under way still has its goal.
            m.musicVolume = fx32{m.spare} << 12;
            m.musicVolumeTarget = static_cast<s8>(pause_words().savedTarget);
            m.spare = kNoSavedVolume;
        }
    } else {
        SoundGroups_SetPaused(0, 0);
        SoundGroups_SetPaused(1, 0);
    }
}

// ---- opening, closing and the step ----

void Pause_Open() {
    const u8 sub = game_display_layer_mask(1);
    // BG2 of the sub screen goes off in the mask and at once in DISPCNT bits 8-12: a mask of 0x17
    // becomes 0x13 and is written as 0x1300.
    if (sub & 0x04) {
        game_display_layer_mask_set(1, static_cast<u8>(sub & ~0x04));
        const u32 d = static_cast<u32>(io_read(kSubDispcnt, 4));
        io_write(kSubDispcnt, (d & ~0x1F00u) | (static_cast<u32>(sub & ~0x04 & 0x1F) << 8), 4);
    }
    // seqPaused and savedTarget are left out of this reset because they describe the music's
    // present state, which the dim and the restore rely on.
    PauseWords& p = pause_words();
    p.page = 0;
    p.cursor = p.courseIndex = p.noCourses = 0;
    p.pressTimer = p.arrowTimer = p.arrowSide = p.labelTimer = p.timer = 0;
    p.soundPressTimer[0] = p.soundPressTimer[1] = 0;
    p.leaving = p.lastTouched = p.selectedMode = p.buttonPress = p.backPressed = 0;
    p.soundMode = p.backlightOff = 0;
    // With no rows counted, Pause_HighlightRows paints nothing until a page sets its own count.
    p.rowCount = 0;
    p.rowTable = kRowsCastle;
    stage_input_wait() = 0;
    stage_pause_cooldown() = kPauseCooldown;
    // The first match wins, so the select flag goes before a versus match, and that before the
    // choice by course. Pause_Step turns nextPage into the page.
    if (stage_pause_with_select())
        p.nextPage = 7;
    else if (pause_versus_running())
        p.nextPage = 4;
    else
        p.nextPage = pause_current_course() == kCastleCourse ? 0 : 2;
    Pause_MusicDim();
    // Flipping bit 4 takes visible sprites out of the darkened planes, so they keep their
    // brightness: a mask of 0x13 gives 0x03. The sub mask is read again here, after BG2 was
    // removed.
    pause_darken((game_display_layer_mask(0) ^ 0x10u) & 0x1F, (game_display_layer_mask(1) ^ 0x10u) & 0x1F);
}

void Pause_Close() {
    level_stopwatch_resume_after_pause();
    // Takes BG1 to BG3 out of the main mask and BG0 and BG1 out of the sub mask.
    pause_layer_mask_and(0, 0xF1);
    pause_layer_mask_and(1, 0xFC);
    PauseWords& p = pause_words();
    // leaving is read here and must be cleared only afterwards; when it is set, the music is
    // stopped instead of brought back.
    if (p.leaving)
        Sound::StopMusic(60);
    else
        Pause_MusicRestore();
    stage_pause_cooldown() = kPauseCooldown;
    io_write(kMainBlend, 0, 2);
    io_write(kSubBlend, 0, 2);
    p.leaving = 0;
    stage_pause_state() = 0;
}

namespace {

// The press look's end: the buttons' or the rows' plain look again.
void press_ended(PauseWords& p) {
    // buttonPress is cleared before drawing, since Pause_HighlightButtons keeps both boxes plain
    // while it is set. pressTimer is already 0 here, so the other two branches light the cursor's
    // choice again.
    if ((p.page == 8 || p.page == 10) && p.buttonPress) {
        p.buttonPress = 0;
        Pause_HighlightButtons(false);
    } else if (p.page == 17 || p.page == 18) {
        Pause_HighlightYesNo(false);
    } else {
        Pause_HighlightRows(false);
    }
}

// A timer one game frame on; true when it ran out in this step.
bool run_out(u8& timer, u32 d) {
    // An idle timer reports false, so the end is seen once: 3 with a divider of 2 goes to 1, then
    // to 0 and true.
    if (timer == 0) return false;
    timer = pause_lose(timer, d);
    return timer == 0;
}

}  // namespace

void Pause_Step() {
    PauseWords& p = pause_words();
    const u32 d = pause_divider();
    // The looks count down before the wait is checked, so they can end while the wait still holds
    // the page.
    if (run_out(p.arrowTimer, d)) p.arrowSide = 0;
    if (run_out(p.labelTimer, d)) Pause_HighlightSoundPage();
    if (run_out(p.pressTimer, d)) press_ended(p);
    for (u8& t : p.soundPressTimer)
        if (run_out(t, d)) Pause_HighlightSoundPage();
    u8& wait = stage_input_wait();
    if (wait) {
        wait = pause_lose(wait, d);
        return;
    }
    // A page chosen through pause_choose takes over only here, once the wait has run out.
    p.page = p.nextPage;
    if (p.page >= kPausePages) return;
    pause_page_step(p.page);
}

bool pause_state_view(bool* paused, int* state) {
    if (paused) *paused = stage_pause_state() != 0;
    // state receives the menu page, not the Stage's pause state, and keeps the last page after
    // closing. Either pointer may be null.
    if (state) *state = pause_words().page;
    return true;
}
