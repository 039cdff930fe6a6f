// The rabbit key: its rise and homing, the collection with its save effect,
// and the talk that may lead to the minigame menu.
#include "src/actors/castle/rabbit_key.h"

#include "hal/cartridge/load_file.h"
#include "hosting/message/message_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/shared_routines.h"
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"

namespace {

using RabbitKeyStates = RabbitKey_row::states;

// Fixed-point values with 12 fraction bits: 0x14000 is 20.0, kLowest is -60.0 and kCollectBelow is
// 100.0.
constexpr fx32 kRiseSpeed = 0x14000, kLowest = -0x3C000, kHomingStep = 0x1000, kCollectBelow = 0x64000;
constexpr fx32 kAbove = 0xC8000, kFollowStep = 0xA000;
constexpr fx32 kShadowDrop = 0x32000, kShadowA = 0x23000, kShadowB = 0x12C000;
constexpr u8 kShadowOpacity = 15, kPickupPose = 2;
// A full turn is 65536, so kSpinStep is 22.5 degrees, one turn in 16 ticks, and kRenderTurn is
// about 7 degrees.
constexpr u16 kSpinStep = 0x1000, kRenderTurn = 0x500;
constexpr s32 kJingle = 40, kJingleMusic = 18, kJingleUp = 127, kJingleRate = 89292, kJingleOffRate = 29764;
constexpr u32 kMessageBox = 661, kAnswerSound = 94, kNoSound = 152;
constexpr u32 kCamScript = 0x8, kMessageWait = 0x800;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

SharedFilePtr* model_file() {
    const RabbitFiles* f = rabbit_files();
    return f ? f->keyModel.get() : nullptr;
}

bool jingle_up() { return Sound::FadeMusicTo(kJingle, kJingleMusic, kJingleUp, kJingleRate, 0) != 0; }
void jingle_off() { Sound::FadeMusicTo(kJingle, kJingleUp, 0, kJingleOffRate, 0); }

// Moves the key to the step that waits for this box; TickCollect reads the box state afresh on the
// next tick.
void open_box(u32 next, RabbitKey* k) {
    Sound::PlayBank2(kAnswerSound);
    StartMessageBox(u16(kMessageBox));
    k->step = s32(next);
}

}  // namespace

RabbitKeyStateId RabbitKey::StateId() const { return RabbitKeyStateId(RabbitKeyStates::StateOf(this)); }

s32 RabbitKey::InitResources() {
    SharedFilePtr* file = model_file();
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    // Set before DoSetFile, so a cleanup after a failure there still gives the file back.
    fileHeld = 1;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    shadow.ShadowModel::InitCylinder();
    kind = s32(param & 0xFF);
    terminalVelocity = kLowest;
    asked = 0;
    RabbitKeyStates::ChangeState(this, kRabbitKeyRise);
    return 1;
}

s32 RabbitKey::CleanupResources() {
    if (fileHeld && model_file()) SharedFilePtr::Release(model_file());
    // Cleared so that a second cleanup cannot release the reference twice.
    fileHeld = 0;
    return 1;
}

s32 RabbitKey::Behavior() {
    // The timer falls before the state ticks, so TickRise sees zero on the tenth tick after
    // EnterRise and starts homing in that same tick.
    DecIfAbove0_Short(&deathTimer);
    if (state.get()) RabbitKeyStates::TickState(this);
    velocity.y += gravity;
    // Limits only the fall; upward speed is not capped.
    if (velocity.y < terminalVelocity) velocity.y = terminalVelocity;
    ApplyVelocity(nullptr);
    return 1;
}

s32 RabbitKey::Render() {
    // The collected key spins per rendered frame, not per Behavior tick.
    if (StateId() == kRabbitKeyCollect) rotation[1] = u16(rotation[1] + kRenderTurn);
    Matrix4x3& m = body.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&m, rotation[0], rotation[1], rotation[2]);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y - kShadowDrop) >> 3,
                           position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, kShadowA, kShadowB, kShadowOpacity);
    if (fileHeld) Model::Render(&body, nullptr);
    return 1;
}

void RabbitKey::EnterRise() {
    deathTimer = 10;
    velocity.y = kRiseSpeed;
}

void RabbitKey::TickRise() {
    rotation[0] = u16(rotation[0] + kSpinStep);
    if (deathTimer) return;
    Player* p = ClosestPlayer();
    if (!p) return;
    const u16 yaw = u16(Vec3_HorzAngle(&position, &p->position));
    const u16 pitch = u16(Vec3_VertAngle(&position, &p->position));
    motionAngle[1] = yaw;
    motionAngle[0] = pitch;
    // (0, 0, 20.0) turned by the pitch about X, then by the yaw about Y; the
    // vertical part points at the player.
    const fx32 flat = mul(kRiseSpeed, cos_of(pitch));
    // The sign is forced to match the height difference: a player below the key always gives a
    // downward speed, whatever sign the pitch has.
    fx32 rise = mul(kRiseSpeed, sin_of(pitch));
    if ((p->position.y < position.y) != (rise < 0)) rise = -rise;
    const Vec3 to{mul(flat, sin_of(yaw)), rise, mul(flat, cos_of(yaw))};
    // Each axis changes by at most 1.0 a tick, so the key curves towards the player instead of
    // turning at once.
    ApproachLinear(&velocity.x, to.x, kHomingStep);
    ApproachLinear(&velocity.y, to.y, kHomingStep);
    ApproachLinear(&velocity.z, to.z, kHomingStep);
    // Only height decides the catch: with the player at 0 the key is collected once below 100.0,
    // at any horizontal distance. The target must be set before ChangeState, since EnterCollect
    // reads it.
    if (position.y < p->position.y + kCollectBelow) {
        target = p;
        RabbitKeyStates::ChangeState(this, kRabbitKeyCollect);
    }
}

void RabbitKey::EnterCollect() {
    velocity = {0, 0, 0};
    rotation[0] = 0;
    Player* p = target.get();
    u32 message = 393;
    if (kind == s32(kStarKeyKind)) {
        if (u32* w = save_flag_word(1)) *w |= kAllStarKeysBit;
        message = 329;
        // Step 6 handles a two-way answer, while other kinds start at step 0, whose box has three.
        step = 6;
    } else if (kind == 7) {
        if (u32* w = save_flag_word(1)) *w |= kKindSevenKeyBit;
        message = 396;
        step = 6;
    } else {
        // The collector's character number (bits 0-2 of its parameter word).
        SetRabbitKeyBit(u32(kind), p ? p->param & 7 : 0);
        step = 0;
    }
    if (p) p->StartPickupState(kPickupPose, s32(message), true);
}

void RabbitKey::TickCollect() {
    Player* p = target.get();
    if (!p) return;
    position.x = p->position.x;
    position.z = p->position.z;
    // The key snaps to the player horizontally but climbs to 200.0 above it by at most 10.0 a
    // tick.
    ApproachLinear(&position.y, p->position.y + kAbove, kFollowStep);
    const TextBoxView box = text_box_view();
    switch (step) {
    case 0:
        // Retried every tick until the music call succeeds; no answer is read before that.
        if (!jingle_up()) return;
        step = 1;
        [[fallthrough]];
    case 1:
        // An answer counts only once the box has closed; any value other than 1 to 3 keeps the key
        // waiting here.
        if (box.open) return;
        if (box.answer == 1) open_box(2, this);
        else if (box.answer == 2) open_box(3, this);
        else if (box.answer == 3) {
            Sound::PlayBank2(kNoSound);
            Finish();
        }
        return;
    case 2:
        if (!box.open) Finish();
        return;
    case 3:
        if (box.open) return;
        jingle_off();
        // Answer 2 ends here and not through End, so the camera and player flags are not cleared
        // on this path.
        OpenMinigameMenu(1);
        Sound::RestoreBgmVolume();
        MarkForDestruction();
        return;
    case 4:
        if (p->StartTalk(this, 395, nullptr, 1, 0)) {
            // Back to step 0 to wait for the new answer; asked makes Finish take the longer way
            // out.
            asked = 1;
            step = 0;
        }
        return;
    case 6:
        if (!jingle_up() || box.open) return;
        if (box.answer == 1) open_box(2, this);
        else if (box.answer == 2) {
            Sound::PlayBank2(kNoSound);
            End();
        }
        return;
    case 10:
        // After a talk the key stays until the player has left the talk, and only then clears the
        // flags.
        if (Player_IsInTalkEndIdle(p)) End();
        return;
    default: return;
    }
}

void RabbitKey::Finish() {
    if (asked == 1) step = 10;
    else End();
}

// Undoes the collection's music change and clears the camera's script bit and the player's message
// wait, skipping either if it is null.
void RabbitKey::End() {
    jingle_off();
    Sound::RestoreBgmVolume();
    if (Camera* c = as_game_camera(game_current_camera())) c->mFlags &= ~kCamScript;
    if (Player* p = target.get()) p->mStateFlags &= ~kMessageWait;
    MarkForDestruction();
}

