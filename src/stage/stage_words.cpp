// The stage globals' band in the console image, and the words of it that other
// services read by their own names.
#include "src/stage/stage_words.h"
#include "src/stage/stage_camera_indicator.h"

#include <cstring>

#include "hosting/image_band.h"
#include "hosting/seats/stage_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"
#include "src/camera/camera_services.h"
#include "src/player/player_entries.h"
#include "src/framework/actor.h"
#include "src/twod/vram_banks.h"
#include "src/game_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_steps.h"

VX_IMAGE_BAND_OBJECT(StageWords, vornax_band_stage_words, 1024);

StageWords& stage_words() { return vornax_band_stage_words; }

void stage_words_reset_for_tests() {
    std::memset(&vornax_band_stage_words, 0, sizeof vornax_band_stage_words);
    vornax_band_stage_words.currentArea = -1;
    vornax_band_stage_words.waterHeight = static_cast<s32>(0x80000000u);
}

u32& game_fader_wipe_pool_word() { return stage_words().faderWipePool; }
u32& game_transformer_array_word() { return stage_words().areaArray.raw; }
s32& water_height() { return stage_words().waterHeight; }

// The stage state the stage-resetting script changed, put back: nothing.
void tarko_reset_stage_after_script() {}

// The stage globals the pause menu, the level dialogs and the message window read and write, by
// name.
u8& stage_pause_state() { return stage_words().pauseState; }
u16& stage_pause_cooldown() { return stage_words().pauseCooldown; }
u8& stage_input_wait() { return stage_words().inputWait; }
u8& stage_pause_with_select() { return stage_words().pauseWithSelect; }
u8& stage_star_save_flag() { return stage_words().starSaveFlag; }
u8& stage_star_save_step() { return stage_words().starSaveStep; }
u8& stage_exit_dialog_flag() { return stage_words().exitDialogFlag; }
u8& stage_exit_dialog_step() { return stage_words().exitDialogStep; }
u8& stage_msg_window_active() { return stage_words().msgWindowActive; }
u8& stage_msg_window_state() { return stage_words().msgWindowState; }
u32& stage_event_flags() { return stage_words().eventFlags; }
u32& stage_event_flags_copy() { return stage_words().eventFlagsPrev; }
u32& stage_vs_match_state() { return stage_words().vsMatchState; }

// The stick yaw the Player's frame turns toward: the stick angle of the current player's input copy
// (0 past the four copies).
s16 player_input_stick_yaw() {
    const int index = game_current_player_index();
    if (index < 0 || index >= 4) return 0;
    return static_cast<s16>(stage_words().inputCopies[index].angle);
}

// The versus countdown's arming, as the Stage's boot, the course hooks and the course music arm it.
void vs_countdown_arm(int counts, int frames) {
    StageWords& s = stage_words();
    s.vsCountdownStep = static_cast<u8>(counts);
    s.vsCountdownFrames = static_cast<u16>(frames);
}

// The level's current area: entering an area leaves the one that was current (its done byte of the
// Stage's area table cleared) and marks the new one. Area n is entry n + 1 of the table's 1-based
// numbering: the entry whose byte IsAreaShowing(n) reads, so the area entered is the area shown.
void SetCurrentArea(s8 area) {
    StageWords& s = stage_words();
    if (s.currentArea >= 0) ClearRecordFlagByIndex(s.currentArea + 1);
    s.currentArea = area;
    if (area >= 0) SetRecordFlagByIndex(area + 1);
}

// The level's temporary actors: the Stage's two tables of six unique ids, which the level's end and
// the Stage's clean-up empty.
void ClearTemporaryActors() {
    StageWords& s = stage_words();
    for (std::size_t at = 0; at + 4 <= sizeof s.tempActorSlots; at += 4) {
        u32 id;
        std::memcpy(&id, s.tempActorSlots + at, 4);
        if (id == 0) continue;
        if (dActor_c* actor = dActor_c::FindWithUniqueId(id)) actor->MarkForDestruction();
        std::memset(s.tempActorSlots + at, 0, 4);
    }
    Sound::ClearPlayerMusicByte();
}

// The versus countdown's player counts: the players standing at their start and the match's player
// count.
int stage_players_at_start() {
    const int count = stage_words().playerCount;
    int standing = 0;
    for (int p = 0; p < count && p < 16; ++p)
        if (const auto* player = static_cast<const Player*>(game_player_actor(p)))
            standing += player_at_start_position(player) ? 1 : 0;
    return standing;
}

int stage_players_needed() { return stage_words().playerCount; }

// The stage's camera-indicator byte in the console image.
namespace {
struct CameraIndicator {
    u8 on;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(CameraIndicator, vx_stage_camera_indicator, 16);

u8& stage_camera_indicator() { return vx_stage_camera_indicator.on; }

// The Stage's globals as the game camera reads them: whether an entry event is
// pending, which dialog or the pause is open, the stage event-flag word and
// byte 21 of the current level's header.
CameraStageView camera_stage_view() {
    const StageWords& s = stage_words();
    const LevelHeader* header = stage_level_header();
    CameraStageView v{};
    v.entryEventPending = s.currentEntryEvent != 0;
    v.pauseOpen = s.pauseState != 0;
    v.starSaveOpen = s.starSaveFlag != 0;
    v.exitDialogOpen = s.exitDialogFlag != 0;
    v.messageOpen = s.msgWindowActive != 0;
    v.eventFlags = s.eventFlags;
    v.headerFlags = header ? header->unused21 : 0;
    return v;
}
