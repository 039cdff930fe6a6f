// The words of the level the HUD and the minimap read, gathered from their
// owners once per call: the Stage's dialog bytes and versus countdown, the
// text system's shown flag, the lives counter, the local player's character
// byte and facing (its Y rotation), the local pad record's touch byte and
// position (the local player's input record: its touch-panel byte and bytes 12
// and 13), the level camera's flags (its touch-button flag 0x1000 among them)
// and Y angle, and whether a cutscene script runs. What the Player keeps of
// the power meter, the cap and the blink, the level's display state and
// transition words and the pad record's panel kind have no built owner that
// keeps them yet: they read as zero (no forcing, meter shown, no cap icon, the
// small panel).
#include "src/camera/camera.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/hud/hud_services.h"
#include "src/level/level_objects.h"
#include "src/message/text_services.h"
#include "src/game_services.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_words.h"

namespace {
constexpr u32 kTextShown = 0x80000000u;
// The input record's touch-panel byte and the touch position's two bytes.
constexpr int kPadTouch = 16, kPadX = 12, kPadY = 13;
u8 byte_of(int n) { return static_cast<u8>(n < 0 ? 0 : n > 255 ? 255 : n); }
}  // namespace

HudView hud_view() {
    const StageWords& s = stage_words();
    HudView v{};
    // The three dialogs that pause the level; the pause menu is the pause
    // screen with the course information.
    v.pause[0] = s.starSaveFlag;
    v.pause[1] = s.exitDialogFlag;
    v.pause[2] = s.pauseState;
    v.messageShown = (text_flags_word() & kTextShown) ? 1 : 0;
    v.bannerId = s.vsCountdownStep;
    v.newStarTimer = s.vsCountdownFrames;
    v.lives = pending_level().lives;
    v.playersNeeded = byte_of(stage_players_needed());
    v.playersActive = byte_of(stage_players_at_start());
    if (void* player = game_player_actor(s.localPlayer & 3)) {
        v.character = static_cast<u8>(game_player_character(player) & 3);
        v.facing = static_cast<const dActor_c*>(player)->rotation[1];
    }
    v.cutsceneRunning = cutscene_running() ? 1 : 0;
    if (const u8* pad = hud_input_record(s.localPlayer & 3)) {
        v.padTouch = pad[kPadTouch];
        v.padX = pad[kPadX];
        v.padY = pad[kPadY];
    }
    if (const auto* camera = static_cast<const Camera*>(level_camera())) {
        v.levelFlags = camera->mFlags;
        v.cameraFlags = static_cast<u16>(camera->mFlags);
        v.cameraYAngle = camera->mYaw;
    }
    return v;
}

// A player's input record as the HUD reads it. The HUD's view starts at the
// held-keys word (offset 4 of the players' 24-byte game records), so its held
// and pressed keys are the view's first two halfwords, its touch-panel byte
// the record's byte 20 and its touch mode the record's byte 22.
namespace {
constexpr u32 kHeldKeysAt = 4;
}  // namespace

u8* hud_input_record(int player) {
    u8* record = PlayerTable_GameRecord(player);
    return record ? record + kHeldKeysAt : nullptr;
}

// A player slot's 4-byte touch record (touching, new touch, x, y) as the HUD
// reads it: the input layer's per-player records, null past their count.
const u8* hud_touch_record(int player) {
    const u8* records = PadState_InputRecords();
    if (!records || player < 0 || static_cast<u32>(player) >= PadState_RecordCount()) return nullptr;
    return records + kInputRecordBytes * static_cast<u32>(player);
}
