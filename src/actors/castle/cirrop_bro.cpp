// The camera operator: set-up, the frame, the mirror placement, the door and
// the briefing, the six intro shots and the shadows.
#include "src/actors/castle/cirrop_bro.h"

#include <cstdio>
#include <cstdlib>

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/cutscene/player_script_commands.h"
#include "src/camera/camera.h"
#include "src/files/static_file_refs.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_camera_indicator.h"

namespace {

using CirropStates = CirropBro_row::states;
struct CirropBroFileBand {
    StaticFileRefs<3> refs;
    CirropBroFiles record;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(CirropBroFileBand, vx_cirrop_bro_files, 80);

const CirropBroFiles* cirrop_bro_files() {
    CirropBroFileBand& b = vx_cirrop_bro_files;
    SharedFilePtr* r = b.refs.get({727, 728, 729});
    b.record = {&r[0], &r[1], &r[2]};
    return &b.record;
}

namespace {

constexpr fx32 kOne = 0x1000;
constexpr fx32 kMirrorPlane = 0x1086000, kLevel47ClampX = 0x79E000;
constexpr s8 kMirrorLevel = 47;
constexpr u16 kProfileSoundObject = 359;
constexpr u32 kCamScript = 0x8;
constexpr u32 kFlightSound = 386, kLoopKind = 3;
constexpr s32 kMusicLow = 20, kJingleUp = 127, kJingleRate = 87654, kJingleOffRate = 29218;
constexpr s32 kIntroJingle = 75, kBriefingJingle = 74;
constexpr u32 kBriefingMessage = 386, kBriefingSound = 36;
constexpr u8 kMeetingAction = 18;
constexpr fx32 kShadowDrop = 0x38000, kShadowA = 0x46000, kShadowB = 0x258000;
constexpr u8 kShadowOpacity = 15;

constexpr Vec3 v(s32 x, s32 y, s32 z) { return {x * kOne, y * kOne, z * kOne}; }

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

Camera* camera() { return as_game_camera(game_current_camera()); }

// The camera's script mode with its two vectors.
void script_view(const Vec3& eye, const Vec3& target) {
    Camera::SetScriptEye(&eye);
    Camera::SetScriptTarget(&target);
    if (Camera* c = camera()) c->mFlags |= kCamScript;
    camera_release_blend();
}
void leave_script_view() {
    if (Camera* c = camera()) c->mFlags &= ~kCamScript;
}

bool word2_has(u32 bit) {
    const u32* w = save_flag_word(2);
    return w && (*w & bit);
}
void word2_set(u32 bit, bool on) {
    if (u32* w = save_flag_word(2)) *w = on ? (*w | bit) : (*w & ~bit);
}

void script_advance() { message_box_state().advance_request = 1; }
u8 text_mode() { return message_box_state().state; }
void indicator(bool on) {
    stage_camera_indicator() = on ? 1 : 0;
}

u16 yaw_to(const Vec3& from, const Vec3& to) { return u16(Vec3_HorzAngle(&from, &to)); }
u16 pitch_to(const Vec3& from, const Vec3& to) { return u16(Vec3_VertAngle(&from, &to)); }

void loop_sound(CirropBro* c) {
    Sound::PlayLoopingAt(c->loopHandle, kLoopKind, kFlightSound, &c->cameraPosition.x, 0);
}

void face_operator(CirropBro* c, Player* p) {
    p->rotation[1] = u16(c->rotation[1] - 0x8000);
    p->rotation[0] = p->rotation[2] = 0;
}

// The point reflected in the mirror plane x = plane, from `from`.
Vec3 mirror_of(const Vec3& from, fx32 plane) {
    Vec3 at{plane, from.y, from.z};
    const fx32 d = Vec3::HorzDist(&from, &at);
    const Vec3 ahead{0, 0, d};
    Vec3 out{};
    Vec3::RotateYAdd(&out, &at, yaw_to(from, at), &ahead);
    return {out.x, from.y, out.z};
}

fx32 mirror_plane() { return game_current_level() == kMirrorLevel ? 0 : kMirrorPlane; }

void place_shadow(CirropBro* c, ShadowModel* shadow, Matrix4x3* m) {
    Mtx43::LoadTranslation(m, c->position.x >> 3, (c->position.y - kShadowDrop) >> 3, c->position.z >> 3);
    dActor_c::UpdateShadow(c, shadow, m, kShadowA, kShadowB, kShadowOpacity);
}

}  // namespace

CirropBroStateId CirropBro::StateId() const { return CirropBroStateId(CirropStates::StateOf(this)); }

s32 CirropBro::InitResources(CirropBro* c) {
    const u32 p = c->param & 0xFF;
    if (p != 0 && p != 1 && p != 255) {
        std::fprintf(stderr, "[cirrop] parameter byte %u names no variant; not created\n", unsigned(p));
        return 0;
    }
    const CirropBroFiles* files = cirrop_bro_files();
    if (!files || !files->model.get()) return 0;
    void* model = SharedFilePtr::LoadBMD(files->model.get());
    if (!model) return 0;
    c->filesHeld |= 1;
    if (!c->body.Model::DoSetFile(model, 1, -1)) return 0;
    c->shadowA.InitCylinder();
    c->shadowB.InitCylinder();
    if (files->animation.get())
        if (void* anim = SharedFilePtr::LoadBCA(files->animation.get())) {
            c->filesHeld |= 2;
            c->body.ModelAnim::SetAnim(anim, 0, kOne, 0);
        }
    if (files->lens.get())
        if (void* lens = SharedFilePtr::Load(files->lens.get())) {
            c->filesHeld |= 4;
            c->lens.SetAnim(lens, 0, kOne, 0);
        }
    c->body.anim.speed = kOne;
    if (p != 1) {
        c->variant = 0;
        CirropStates::ChangeState(c, kCirropMirrorFollow);
        return 1;
    }
    if (word2_has(kBriefingBegunBit)) return 0;
    c->variant = 1;
    word2_set(kBriefingTriggerBit, false);
    c->hidden = 1;
    CirropStates::ChangeState(c, word2_has(kIntroSeenBit) ? kCirropWaitAtDoor : kCirropIntroGreeting);
    return 1;
}

s32 CirropBro::CleanupResources(CirropBro* c) {
    if (const CirropBroFiles* files = cirrop_bro_files()) {
        if ((c->filesHeld & 1) && files->model.get()) SharedFilePtr::Release(files->model.get());
        if ((c->filesHeld & 2) && files->animation.get()) SharedFilePtr::Release(files->animation.get());
        if ((c->filesHeld & 4) && files->lens.get()) SharedFilePtr::Release(files->lens.get());
    }
    c->filesHeld = 0;
    return 1;
}

s32 CirropBro::Behavior(CirropBro* c) {
    DecIfAbove0_Short(&c->deathTimer);
    if (c->state.get()) CirropStates::TickState(c);
    if (!c->state.get()) return 1;
    c->Move(nullptr);
    c->body.anim.Advance();
    c->lens.anim.Advance();
    const CirropBroStateId id = c->StateId();
    if (id == kCirropMirrorFollow)
        for (int i = 0; i < 3; ++i) c->rotation[i] = c->motionAngle[i];
    if (id == kCirropWaitAtDoor) return 1;
    if (c->variant != 0)
        UpdateShadowOperator(c);
    else
        UpdateShadowMirror(c);
    return 1;
}

s32 CirropBro::Render(CirropBro* c) {
    if (c->hidden == 1 || !(c->filesHeld & 1)) return 1;
    if (c->lens.file.get()) TextureSequenceOps::Update(&c->lens, &c->body.data);
    c->body.ModelAnim::Render(nullptr);
    return 1;
}

// ---- The mirror ----

void CirropBro::TickMirrorFollow(CirropBro* c) {
    Camera* cam = camera();
    if (!cam) return;
    const Vec3 eye = cam->mEye;
    const fx32 plane = mirror_plane();
    c->position = {plane, eye.y, eye.z};
    if (game_current_level() != kMirrorLevel && !c->soundSpawned) {
        Player* p = c->ClosestPlayer();
        if (p && p->position.x > kMirrorPlane) {
            Actor::Spawn(kProfileSoundObject, 0, &c->position, nullptr, c->area, 0xFFFF);
            c->soundSpawned = 1;
        }
    }
    const Vec3 reflected = mirror_of(eye, plane);
    c->position.x = reflected.x;
    c->position.z = reflected.z;
    if (game_current_level() == kMirrorLevel && c->position.x > kLevel47ClampX) c->position.x = kLevel47ClampX;
    c->motionAngle[1] = u16(0x8000 - cam->mYaw);
    c->motionAngle[0] = u16(-cam->mPitch);
}

void CirropBro::UpdateShadowOperator(CirropBro* c) {
    Matrix4x3& m = c->body.transform;
    Mtx43::LoadTranslation(&m, c->position.x >> 3, c->position.y >> 3, c->position.z >> 3);
    Mtx43::RotateY(&m, c->rotation[1]);
    Mtx43::RotateX(&m, c->rotation[0]);
    Mtx43::RotateZ(&m, c->rotation[2]);
    place_shadow(c, &c->shadowB, &c->shadowMatrixB);
}

void CirropBro::UpdateShadowMirror(CirropBro* c) {
    Matrix4x3& m = c->body.transform;
    Mtx43::LoadTranslation(&m, c->position.x >> 3, c->position.y >> 3, c->position.z >> 3);
    Mtx43::RotateZ(&m, c->rotation[2]);
    Mtx43::RotateY(&m, c->rotation[1]);
    Mtx43::RotateX(&m, c->rotation[0]);
    place_shadow(c, &c->shadowA, &c->shadowMatrixB);
    Player* q = c->ClosestPlayer();
    if (!q) return;
    const Vec3 image = mirror_of(q->position, mirror_plane());
    Mtx43::LoadTranslation(&c->mirrorShadowMatrix, image.x >> 3, image.y >> 3, image.z >> 3);
    fx32 height = 0, radius = 0;
    q->ShadowSize(&height, &radius);
    dActor_c::UpdateShadow(c, &c->shadowB, &c->mirrorShadowMatrix, height, radius, kShadowOpacity);
}

// ---- The door and the briefing ----

void CirropBro::EnterWaitAtDoor(CirropBro* c) { c->hidden = 1; }

void CirropBro::TickWaitAtDoor(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p || !word2_has(kBriefingTriggerBit) || p->position.z < -0x27FFF) return;
    if (!p->StartPickupState(kMeetingAction, -1, false)) return;
    p->mEventPoint = c->position;
    c->position = {p->position.x - 1000 * kOne, p->mGroundY + 1000 * kOne, p->position.z};
    c->home = c->position;
    c->hidden = 0;
    CirropStates::ChangeState(c, kCirropFlyToPlayer);
}

void CirropBro::EnterFlyToPlayer(CirropBro* c) {
    c->position.z = 0x258000;
    c->frame = 0;
    c->deathTimer = 40;
}

void CirropBro::TickFlyToPlayer(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    p->mEventPoint = c->position;
    if (c->deathTimer == 0) Sound::FadeMusicTo(kBriefingJingle, kMusicLow, kJingleUp, kJingleRate, 0);
    loop_sound(c);
    const Vec3 to{p->position.x, p->position.y + 0x70000, p->position.z + 0xC8000};
    Vec3_ApproachLinear(&c->position, &to, 0x14000);
    StepAngleToward(&c->motionAngle[1], yaw_to(c->position, to), 0x800);
    c->rotation[1] = c->motionAngle[1];
    if (Vec3::Dist(&c->position, &to) < 0x14000) {
        c->partner = p;
        CirropStates::ChangeState(c, kCirropBriefing);
    }
}

void CirropBro::EnterBriefing(CirropBro* c) {
    word2_set(kBriefingBegunBit, true);
    c->talkStep = 0;
}

void CirropBro::TickBriefing(CirropBro* c) {
    if (Player* q = c->ClosestPlayer()) StepAngleToward(&c->rotation[1], yaw_to(c->position, q->position), 0x800);
    Player* p = c->partner.get();
    if (!p) return;
    switch (c->talkStep) {
    case 0:
        p->mStateFlags |= 0x400;
        if (p->StartTalk(c, kBriefingMessage, &c->position, 1, 0)) c->talkStep = 1;
        break;
    case 1:
        if (text_mode() == 7) c->talkStep = 2;
        break;
    case 2:
        if (text_mode() != 7) {
            Sound::PlayBank2(kBriefingSound);
            indicator(true);
            c->talkStep = 3;
        }
        break;
    case 3:
        if (text_mode() == 9) c->talkStep = 4;
        break;
    default:
        if (p->GetHoldKind() == 2) CirropStates::ChangeState(c, kCirropFlyAway);
        break;
    }
}

void CirropBro::EnterFlyAway(CirropBro* c) {
    c->motionAngle[1] = c->rotation[1];
    c->deathTimer = 70;
}

void CirropBro::TickFlyAway(CirropBro* c) {
    const u16 home_yaw = yaw_to(c->position, c->home);
    StepAngleToward(&c->motionAngle[1], home_yaw, 0x800);
    StepAngleToward(&c->rotation[1], c->motionAngle[1], 0x800);
    loop_sound(c);
    if (AngleDiffAbs(c->motionAngle[1], home_yaw) < 0x2000) {
        ApproachPointXZ(&c->position, &c->home, 0x1E000);
        ApproachLinear(&c->position.y, c->home.y, 0x1E000);
    }
    if (c->deathTimer != 0) return;
    if (!Sound::FadeMusicTo(kBriefingJingle, kJingleUp, 0, kJingleOffRate, 0)) return;
    Player* p = c->partner.get();
    if (p && !Player_IsInTalkEndIdle(p)) return;
    c->MarkForDestruction();
    indicator(false);
}

// ---- The intro shots ----

void CirropBro::EnterGreeting(CirropBro* c) {
    c->home = {s32(0xFFA60000), 0x1C0000, 0x1A66000};
    if (Player* p = c->ClosestPlayer()) {
        c->playerYaw = s16(p->rotation[1]);
        Player_EnterWaitState(p);
    }
    script_view(v(-1917, 751, 6710), v(-1256, 396, 6793));
    c->partner = nullptr;
    c->deathTimer = 121;
    c->position = c->home;
}

void CirropBro::TickGreeting(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    face_operator(c, p);
    c->rotation[1] = yaw_to(c->position, p->position);
    ++c->frame;
    c->rotation[0] = 0x1000;
    c->rotation[2] = 0x800;
    c->hidden = 0;
    Sound::FadeMusicTo(kIntroJingle, kMusicLow, kJingleUp, kJingleRate, 0);
    switch (c->frame) {
    case 1: Player_SetCutscenePose(p, 1); break;
    case 120: Message::Open(1); break;
    case 130: Player_SetCutscenePose(p, 0); break;
    case 180: script_advance(); break;
    case 210: CirropStates::ChangeState(c, kCirropIntroTurn); break;
    default: break;
    }
}

void CirropBro::EnterTurn(CirropBro* c) {
    c->frame = 0;
    c->partner = nullptr;
    c->rotation[2] = 0;
    script_view(v(-1315, 382, 6697), v(-1452, 500, 7375));
}

void CirropBro::TickTurn(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    face_operator(c, p);
    const s32 old = c->frame++;
    if (old == 89) Player_React(p);
    const u16 pitch = c->frame >= 88 && c->frame <= 90 ? 0x2000 : 0x1000;
    StepAngleToward(&c->rotation[0], pitch, 0x400);
    if (c->frame > 120) CirropStates::ChangeState(c, kCirropIntroTalk);
}

void CirropBro::EnterTalk(CirropBro* c) {
    c->frame = 0;
    c->partner = nullptr;
}

void CirropBro::TickTalk(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    const s32 old = c->frame++;
    switch (old) {
    case 0: Message::Open(2); break;
    case 19: p->ChangeState(PlayerStateId(57)); break;
    case 39:
    case 237: script_advance(); break;
    case 139: Message::Open(3); break;
    case 239:
        p->rotation[0] = p->rotation[2] = p->motionAngle[0] = p->motionAngle[2] = 0;
        p->rotation[1] = p->motionAngle[1] = u16(c->playerYaw);
        CirropStates::ChangeState(c, kCirropIntroHover);
        break;
    default: break;
    }
}

void CirropBro::EnterHover(CirropBro* c) {
    c->frame = 0;
    c->phase = 0;
    c->position = c->home = {s32(0xFFA60000), 0x2C0000, 0x1C6F000};
    script_view(v(-772, 961, 7287), v(-1344, 225, 6628));
    c->horzSpeed = 0;
}

void CirropBro::TickHover(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    c->phase += 0x500;
    ++c->frame;
    c->position.y = c->home.y + mul(sin_of(u16(c->phase)), 0x1A000);
    if (c->frame == 50) p->SetAnim(179, 0, kOne, 0);
    c->rotation[1] = c->motionAngle[1] = 0x6000;
    ApproachLinear(&c->horzSpeed, c->frame < 75 ? 0x4000 : 0x8000, 0x1000);
    loop_sound(c);
    if (c->frame > 120) {
        c->rotation[1] = c->motionAngle[1] = 0x4000;
        CirropStates::ChangeState(c, kCirropIntroFlight);
    }
}

void CirropBro::EnterFlight(CirropBro* c) {
    c->horzSpeed = 0;
    c->frame = c->phase = 0;
    c->spare = 0;
    c->eye = v(-921, 1770, 4626);
    c->target = v(-1179, 469, 6140);
    script_view(c->eye, c->target);
    c->phase = 160;
    c->position = v(-1600, 888, 5744);
}

void CirropBro::TickFlight(CirropBro* c) {
    if (!c->ClosestPlayer()) return;
    const Vec3 dest = v(0, 1240, -260);
    loop_sound(c);
    StepAngleToward(&c->rotation[1], yaw_to(c->position, dest), 0x200);
    StepAngleToward(&c->rotation[0], pitch_to(c->position, dest), 0x200);
    ApproachLinear(&c->horzSpeed, 0x28000, 0x2000);
    StepAngleToward(&c->motionAngle[1], yaw_to(c->position, dest), c->phase);
    c->phase += 5;
    if (c->phase > 0x800) c->phase = 0x800;
    ++c->frame;
    if (c->frame >= 25) {
        const Vec3 look = v(-1292, 277, 7445);
        Vec3_ApproachLinear(&c->eye, &c->position, c->horzSpeed / 2);
        Vec3_ApproachLinear(&c->target, &look, c->horzSpeed / 2);
        Camera::SetScriptEye(&c->eye);
        Camera::SetScriptTarget(&c->target);
    }
    const fx32 d = Vec3::Dist(&c->position, &dest);
    if (d <= 0 || d < 0x7D0000) CirropStates::ChangeState(c, kCirropIntroPullBack);
}

void CirropBro::EnterPullBack(CirropBro* c) {
    c->hidden = 1;
    c->frame = 0;
}

void CirropBro::TickPullBack(CirropBro* c) {
    Player* p = c->ClosestPlayer();
    if (!p) return;
    const Vec3 back = v(-1200, 415, 6800);
    Vec3_ApproachLinear(&c->eye, &back, 0x70000);
    Camera::SetScriptEye(&c->eye);
    ++c->frame;
    if (c->frame <= 100) return;
    if (!Sound::FadeMusicTo(kIntroJingle, kJingleUp, 0, kJingleOffRate, 0)) return;
    leave_script_view();
    c->horzSpeed = 0;
    c->frame = c->phase = 0;
    c->velocity = {0, 0, 0};
    c->rotation[0] = 0;
    p->ChangeState(PlayerStateId(14));
    word2_set(kIntroSeenBit, true);
    CirropStates::ChangeState(c, kCirropWaitAtDoor);
}

