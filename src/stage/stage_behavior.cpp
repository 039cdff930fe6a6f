// Stage::Behavior: the level's logic outside the actors, once a game frame, in
// the game's order: the input, the entry-event script, the versus match's
// message window, end and start countdown, the level change, the level
// dialogs and the pause.
#include <cstdio>

#include "qvo/io/io.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/models/model.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "render/twod/twod.h"

namespace {

constexpr u32 kPowcnt1 = 0x04000304;
constexpr u16 kKeySelect = 0x4, kKeyStart = 0x8, kKeyR = 0x100, kKeyL = 0x200;
constexpr u16 kCountdownFrames = 40;
// The end-of-match guard asks the LCDs on at most this many times.
constexpr int kLcdTries = 120;

bool any_dialog_or_pause(const StageWords& s) {
    return s.pauseState != 0 || s.starSaveFlag != 0 || s.exitDialogFlag != 0 || s.msgWindowActive != 0;
}

// The local player's raw key words.
void local_keys(u16* held, u16* pressed) {
    const int local = stage_words().localPlayer;
    *held = PadState_Word(local, 0);
    *pressed = PadState_Word(local, 2);
}

// Step 8b: the LCDs on, the capture stopped, the comms told; then the match's
// end is announced.
void end_of_match(StageWords& s) {
    for (int tries = 0; tries < kLcdTries && !(io_read(kPowcnt1, 2) & 1); ++tries) {
        lcd_power_on_try();
        vblank_wait();
    }
    if (sound_capture_active()) {
        sound_capture_stop();
        vblank_wait();
    }
    comms_state_byte() = 7;
    Sound::PlayBank2(291);
    Pause_StopMusicForMatchEnd();
    s.vsMatchState = 0;
    MsgWindow_Open(19);
}

// Step 8d.
void message_box_leaves(StageWords& s) {
    if (s.vsResult != 0 || s.messageBoxByte == 0) return;
    if (s.vsMatchState != 0) {
        Scene::StartSceneFade(7, 0, 0);
        s.sceneByte = 1;
        fader_words().override_ = 0;
    } else if (game_level_words().pending_level < 0 && fader_words().override_ == 0) {
        if (!s.exitDialogFlag && !s.exitDialogStep)
            ExitDialog_Open();
        else
            ExitDialog_Step();
    }
    Sound::StopMusic(60);
}

// Step 9: the next scene of a pending level change. The star select comes
// between when a course is entered from another, unless a previous entrance
// is held to come back to (0xFF holds none: a course left after a star, or a
// fresh game).
void request_level_scene(const StageWords& s) {
    const LevelWords& w = game_level_words();
    const int pending = w.pending_level, current = w.current_level;
    const int course = GetCourseOfLevel(pending);
    const bool stage_again = w.versus_mode == 2 || course > 14 || course == GetCourseOfLevel(current) ||
                             w.previous_entrance != kNoPreviousEntrance || (pending == 12 && w.pending_entrance == 4);
    Scene::SetSceneToSpawn(stage_again ? kStageProfileId : 4, 0);
    const bool keeps_music = (IsCastleIndoorLevel(pending) && IsCastleIndoorLevel(current)) ||
                             (IsTwinSizeLevel(pending) && IsTwinSizeLevel(current)) || w.versus_mode == 2;
    if (!keeps_music) Sound::StopMusic(60);
    (void)s;
}

// Step 12: whether the pause stays closed this frame.
bool pause_stays_closed(const StageWords& s, u16 held, u16 pressed) {
    const LevelWords& w = game_level_words();
    const bool versus = w.versus_mode == 1;
    const bool running_match = versus && s.vsMatchState != 0;
    if ((pressed & kKeyStart) && (held & (kKeyL | kKeyR))) return true;
    if (s.noPause || fader_words().override_ != 0 || !Stage::PauseAllowed() || !Player_CanPauseNow()) return true;
    if (any_dialog_or_pause(s) || s.eventFlags != 0) return true;
    if (!running_match) {
        const SaveRecordView save = save_record_view();
        const bool opening_seen = save.flags2 && (*save.flags2 & 0x80);
        if (!opening_seen || w.versus_mode == 2) return true;
    }
    return s.currentEntryEvent != 0 || s.pauseCooldown != 0;
}

}  // namespace

int stage_vs_countdown_step(StageWords& s) {
    if (stage_players_at_start() < stage_players_needed()) return 0;
    int sound = 0;
    if (s.vsCountdownFrames == kCountdownFrames && s.vsCountdownStep == 3) sound = 43;
    if (s.pauseState == 0 && (s.vsCountdownFrames != 0 || s.vsCountdownStep != 0)) {
        // A divider that does not divide the step's frames stops at 0 rather
        // than wrapping round.
        const u32 divider = game_frame_step_word();
        s.vsCountdownFrames = static_cast<u16>(s.vsCountdownFrames > divider ? s.vsCountdownFrames - divider : 0);
        if (s.vsCountdownFrames == 0 && s.vsCountdownStep != 0) {
            --s.vsCountdownStep;
            s.vsCountdownFrames = kCountdownFrames;
            sound = s.vsCountdownStep != 0 ? 43 : 42;
        }
    }
    if (sound) Sound::PlayBank2(static_cast<u32>(sound));
    if (sound == 42) Sound::LoadAndSetMusic_Layer1(77);
    return sound;
}

void stage_vs_arm_seam() {
    static bool told = false;
    if (told) return;
    told = true;
    std::fputs("[stageframe] SEAM: the message window's versus arm (state 7 or more) is not hosted: nothing runs for it\n",
               stderr);
}

bool Stage::PauseAllowed() {
    const StageWords& s = stage_words();
    if (game_level_words().versus_mode != 1) return true;
    return s.vsMatchState == 0 && s.vsCountdownStep == 0 && (s.vsResult != 0 || s.messageBoxByte == 0);
}

s32 Stage::Behavior() {
    StageWords& s = stage_words();
    const LevelWords& w = game_level_words();
    // 1-5.
    s.eventFlagsPrev = s.eventFlags;
    touch_camera_buttons();
    UpdatePlayerControls();
    if (s.pauseCooldown) --s.pauseCooldown;
    if (s.pauseState == 2 && s.inputWait == 0) Pause_Close();
    // 6. The cutscene script's frame; 7. The level waits while the picture
    // is not fully shown: the fader's sixth entry, as the HUD asks it (the
    // seventh answers for a dark screen, which would hold the level forever
    // once the entrance's fade-in has ended); no fader holds nothing.
    RunTarkoScript();
    if (Fader* fader = p32_widen<Fader>(fader_words().current); fader && !FaderOps::IsAtStart(fader)) {
        List_UnlinkAll();
        return 1;
    }
    // 8.
    if (w.versus_mode != 1) {
        dialogue_step_traced();
    } else {
        if (s.msgWindowActive) {
            MsgWindow_Step();
            if (s.msgWindowState >= 7) stage_vs_arm_seam();
            return 1;
        }
        if (s.vsMatchState == 6) {
            end_of_match(s);
            return 1;
        }
        stage_vs_countdown_step(s);
        message_box_leaves(s);
    }
    // 9-12.
    u16 held = 0, pressed = 0;
    local_keys(&held, &pressed);
    if (w.pending_level >= 0 && w.pending_level < kStageLevels) {
        request_level_scene(s);
    } else if (s.starSaveFlag) {
        StarSaveDialog_Step();
    } else if (s.pauseState != 0) {
        Pause_Step();
    } else if (!pause_stays_closed(s, held, pressed)) {
        const bool with_start = (pressed & kKeyStart) && !(held & kKeySelect);
        const bool with_select = w.versus_mode != 1 && (pressed & kKeySelect) && !(held & kKeyStart);
        if (with_start || with_select) {
            s.pauseState = 1;
            s.pauseCooldown = 15;
            Sound::PlayBank2(2);
            if (level_stopwatch_running()) s.levelStopwatchSaved = level_stopwatch_stop();
            s.pauseWithSelect = (held & kKeySelect) ? 1 : 0;
            Pause_Open();
            Pause_Step();
        }
    }
    // 13.
    if (!any_dialog_or_pause(s) && (s.eventFlags & ~0x20000000u) == 0) List_UnlinkAll();
    return 1;
}
