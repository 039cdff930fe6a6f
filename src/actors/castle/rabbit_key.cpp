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

constexpr fx32 kRiseSpeed = 0x14000, kLowest = -0x3C000, kHomingStep = 0x1000, kCollectBelow = 0x64000;
constexpr fx32 kAbove = 0xC8000, kFollowStep = 0xA000;
constexpr fx32 kShadowDrop = 0x32000, kShadowA = 0x23000, kShadowB = 0x12C000;
constexpr u8 kShadowOpacity = 15, kPickupPose = 2;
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

void open_box(u32 next, RabbitKey* k) {
    Sound::PlayBank2(kAnswerSound);
    StartMessageBox(u16(kMessageBox));
    k->step = s32(next);
}

}  // namespace

RabbitKeyStateId RabbitKey::StateId() const { return RabbitKeyStateId(RabbitKeyStates::StateOf(this)); }

s32 RabbitKey::InitResources(RabbitKey* k) {
    SharedFilePtr* file = model_file();
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    k->fileHeld = 1;
    if (!k->body.Model::DoSetFile(data, 1, -1)) return 0;
    k->shadow.InitCylinder();
    k->kind = s32(k->param & 0xFF);
    k->terminalVelocity = kLowest;
    k->asked = 0;
    RabbitKeyStates::ChangeState(k, kRabbitKeyRise);
    return 1;
}

s32 RabbitKey::CleanupResources(RabbitKey* k) {
    if (k->fileHeld && model_file()) SharedFilePtr::Release(model_file());
    k->fileHeld = 0;
    return 1;
}

s32 RabbitKey::Behavior(RabbitKey* k) {
    DecIfAbove0_Short(&k->deathTimer);
    if (k->state.get()) RabbitKeyStates::TickState(k);
    k->velocity.y += k->gravity;
    if (k->velocity.y < k->terminalVelocity) k->velocity.y = k->terminalVelocity;
    k->ApplyVelocity(nullptr);
    return 1;
}

s32 RabbitKey::Render(RabbitKey* k) {
    if (k->StateId() == kRabbitKeyCollect) k->rotation[1] = u16(k->rotation[1] + kRenderTurn);
    Matrix4x3& m = k->body.transform;
    Mtx43::LoadTranslation(&m, k->position.x >> 3, k->position.y >> 3, k->position.z >> 3);
    Mtx43::RotateZYX(&m, k->rotation[0], k->rotation[1], k->rotation[2]);
    Mtx43::LoadTranslation(&k->shadowMatrix, k->position.x >> 3, (k->position.y - kShadowDrop) >> 3,
                           k->position.z >> 3);
    dActor_c::UpdateShadow(k, &k->shadow, &k->shadowMatrix, kShadowA, kShadowB, kShadowOpacity);
    if (k->fileHeld) Model::Render(&k->body, nullptr);
    return 1;
}

void RabbitKey::EnterRise(RabbitKey* k) {
    k->deathTimer = 10;
    k->velocity.y = kRiseSpeed;
}

void RabbitKey::TickRise(RabbitKey* k) {
    k->rotation[0] = u16(k->rotation[0] + kSpinStep);
    if (k->deathTimer) return;
    Player* p = k->ClosestPlayer();
    if (!p) return;
    const u16 yaw = u16(Vec3_HorzAngle(&k->position, &p->position));
    const u16 pitch = u16(Vec3_VertAngle(&k->position, &p->position));
    k->motionAngle[1] = yaw;
    k->motionAngle[0] = pitch;
    // (0, 0, 20.0) turned by the pitch about X, then by the yaw about Y; the
    // vertical part points at the player.
    const fx32 flat = mul(kRiseSpeed, cos_of(pitch));
    fx32 rise = mul(kRiseSpeed, sin_of(pitch));
    if ((p->position.y < k->position.y) != (rise < 0)) rise = -rise;
    const Vec3 to{mul(flat, sin_of(yaw)), rise, mul(flat, cos_of(yaw))};
    ApproachLinear(&k->velocity.x, to.x, kHomingStep);
    ApproachLinear(&k->velocity.y, to.y, kHomingStep);
    ApproachLinear(&k->velocity.z, to.z, kHomingStep);
    if (k->position.y < p->position.y + kCollectBelow) {
        k->target = p;
        RabbitKeyStates::ChangeState(k, kRabbitKeyCollect);
    }
}

void RabbitKey::EnterCollect(RabbitKey* k) {
    k->velocity = {0, 0, 0};
    k->rotation[0] = 0;
    Player* p = k->target.get();
    u32 message = 393;
    if (k->kind == s32(kStarKeyKind)) {
        if (u32* w = save_flag_word(1)) *w |= kAllStarKeysBit;
        message = 329;
        k->step = 6;
    } else if (k->kind == 7) {
        if (u32* w = save_flag_word(1)) *w |= kKindSevenKeyBit;
        message = 396;
        k->step = 6;
    } else {
        // The collector's character number (bits 0-2 of its parameter word).
        SetRabbitKeyBit(u32(k->kind), p ? p->param & 7 : 0);
        k->step = 0;
    }
    if (p) p->StartPickupState(kPickupPose, s32(message), true);
}

void RabbitKey::TickCollect(RabbitKey* k) {
    Player* p = k->target.get();
    if (!p) return;
    k->position.x = p->position.x;
    k->position.z = p->position.z;
    ApproachLinear(&k->position.y, p->position.y + kAbove, kFollowStep);
    const TextBoxView box = text_box_view();
    switch (k->step) {
    case 0:
        if (!jingle_up()) return;
        k->step = 1;
        [[fallthrough]];
    case 1:
        if (box.open) return;
        if (box.answer == 1) open_box(2, k);
        else if (box.answer == 2) open_box(3, k);
        else if (box.answer == 3) {
            Sound::PlayBank2(kNoSound);
            k->Finish();
        }
        return;
    case 2:
        if (!box.open) k->Finish();
        return;
    case 3:
        if (box.open) return;
        jingle_off();
        OpenMinigameMenu(1);
        Sound::RestoreBgmVolume();
        k->MarkForDestruction();
        return;
    case 4:
        if (p->StartTalk(k, 395, nullptr, 1, 0)) {
            k->asked = 1;
            k->step = 0;
        }
        return;
    case 6:
        if (!jingle_up() || box.open) return;
        if (box.answer == 1) open_box(2, k);
        else if (box.answer == 2) {
            Sound::PlayBank2(kNoSound);
            k->End();
        }
        return;
    case 10:
        if (Player_IsInTalkEndIdle(p)) k->End();
        return;
    default: return;
    }
}

void RabbitKey::Finish() {
    if (asked == 1) step = 10;
    else End();
}

void RabbitKey::End() {
    jingle_off();
    Sound::RestoreBgmVolume();
    if (Camera* c = as_game_camera(game_current_camera())) c->mFlags &= ~kCamScript;
    if (Player* p = target.get()) p->mStateFlags &= ~kMessageWait;
    MarkForDestruction();
}

