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
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_camera_indicator.h"

namespace {

using CirropStates = CirropBro_row::states;
}  // namespace

// Runs the castle's camera operator as a state machine whose parameter byte picks either a mirror
// image of the game camera or a character who stages the opening and later the briefing. Each
// frame Behavior counts the timer down, ticks the state, calls Move, advances the animations and
// rebuilds the matrices for the body and shadows. The opening goes through greeting, turn, talk,
// hover, flight and pull back, then waits at the door for the fly in, briefing and fly away.
// States hand over through position, home, eye, target and partner, and bits in save word 2 decide
// where a new actor starts.
const CirropBroFiles* cirrop_bro_files() { return UnitModule<CirropBro_row>::files_record(); }

namespace {

// fx32 keeps 12 fraction bits, so 0x1000 is 1.0. The mirror plane below is x = 4230.0 and the
// level 47 limit x = 1950.0.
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

// The product is widened to 64 bits before the shift, because 12.0 times 12.0 already overflows 32
// bits.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

Camera* camera() { return as_game_camera(game_current_camera()); }

// The camera's script mode with its two vectors.
void script_view(const Vec3& eye, const Vec3& target) {
    // Both vectors are stored even when there is no current camera; only the flag needs one.
    // Within a shot the ticks call the two setters directly, as the flag stays up until
    // leave_script_view.
    Camera::SetScriptEye(&eye);
    Camera::SetScriptTarget(&target);
    if (Camera* c = camera()) c->mFlags |= kCamScript;
    camera_release_blend();
}
void leave_script_view() {
    if (Camera* c = camera()) c->mFlags &= ~kCamScript;
}

// A missing save word reads as no bits set and word2_set then writes nothing, so the intro counts
// as unseen and the briefing as not begun.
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
    // Half a turn from the operator's yaw points the player back at it: operator 0x2000 gives
    // player 0xA000. This overwrites the player's own yaw, so EnterGreeting saves it first and
    // TickTalk puts it back.
    p->rotation[1] = u16(c->rotation[1] - 0x8000);
    p->rotation[0] = p->rotation[2] = 0;
}

// The point reflected in the mirror plane x = plane, from `from`.
Vec3 mirror_of(const Vec3& from, fx32 plane) {
    // The foot of the perpendicular keeps y and z, and the same distance is laid off again beyond
    // the plane. With the plane at 4230 and from.x at 5230, d is 1000 and the result lies at x =
    // 3230.
    Vec3 at{plane, from.y, from.z};
    const fx32 d = Vec3::HorzDist(&from, &at);
    const Vec3 ahead{0, 0, d};
    Vec3 out{};
    Vec3::RotateYAdd(&out, &at, yaw_to(from, at), &ahead);
    return {out.x, from.y, out.z};
}

fx32 mirror_plane() { return game_current_level() == kMirrorLevel ? 0 : kMirrorPlane; }

void place_shadow(CirropBro* c, ShadowModel* shadow, Matrix4x3* m) {
    // Matrix translations take world positions divided by 8, here as in the body's transform. The
    // shadow's origin is first lowered by 56 units.
    Mtx43::LoadTranslation(m, c->position.x >> 3, (c->position.y - kShadowDrop) >> 3, c->position.z >> 3);
    dActor_c::UpdateShadow(c, shadow, m, kShadowA, kShadowB, kShadowOpacity);
}

}  // namespace

CirropBroStateId CirropBro::StateId() const { return CirropBroStateId(CirropStates::StateOf(this)); }

// Creation is refused with 0 for an unknown parameter byte, a body model that cannot be loaded or
// set, or an intro operator whose briefing has begun. The animation and the lens are optional.
s32 CirropBro::InitResources() {
    const u32 p = param & 0xFF;
    if (p != 0 && p != 1 && p != 255) {
        std::fprintf(stderr, "[cirrop] parameter byte %u names no variant; not created\n", unsigned(p));
        return 0;
    }
    const CirropBroFiles* files = cirrop_bro_files();
    if (!files || !files->model.get()) return 0;
    void* model = SharedFilePtr::LoadBMD(files->model.get());
    if (!model) return 0;
    // Each bit goes up as soon as its file is loaded, ahead of the steps that can fail, so
    // CleanupResources releases just what was taken.
    filesHeld |= 1;
    if (!body.Model::DoSetFile(model, 1, -1)) return 0;
    shadowA.ShadowModel::InitCylinder();
    shadowB.ShadowModel::InitCylinder();
    if (files->animation.get())
        if (void* anim = SharedFilePtr::LoadBCA(files->animation.get())) {
            filesHeld |= 2;
            body.ModelAnim::SetAnim(anim, 0, kOne, 0);
        }
    if (files->lens.get())
        if (void* lens = SharedFilePtr::Load(files->lens.get())) {
            filesHeld |= 4;
            this->lens.SetAnim(lens, 0, kOne, 0);
        }
    body.anim.speed = kOne;
    if (p != 1) {
        variant = 0;
        CirropStates::ChangeState(this, kCirropMirrorFollow);
        return 1;
    }
    if (word2_has(kBriefingBegunBit)) return 0;
    variant = 1;
    // A trigger left from earlier is dropped, so the wait at the door ends only on one raised
    // after this creation.
    word2_set(kBriefingTriggerBit, false);
    hidden = 1;
    CirropStates::ChangeState(this, word2_has(kIntroSeenBit) ? kCirropWaitAtDoor : kCirropIntroGreeting);
    return 1;
}

s32 CirropBro::CleanupResources() {
    if (const CirropBroFiles* files = cirrop_bro_files()) {
        if ((filesHeld & 1) && files->model.get()) SharedFilePtr::Release(files->model.get());
        if ((filesHeld & 2) && files->animation.get()) SharedFilePtr::Release(files->animation.get());
        if ((filesHeld & 4) && files->lens.get()) SharedFilePtr::Release(files->lens.get());
    }
    // With the bits cleared a second call releases nothing, and Render stops drawing a body whose
    // model has been given back.
    filesHeld = 0;
    return 1;
}

s32 CirropBro::Behavior() {
    // The timer drops before the state ticks, so a value set by an enter routine is one lower at
    // that state's first tick: 40 reads as 39.
    DecIfAbove0_Short(&deathTimer);
    if (state.get()) CirropStates::TickState(this);
    if (!state.get()) return 1;
    // TickHover and TickFlight set only a speed and a heading for x and z, so the move has to
    // follow the tick.
    Move(nullptr);
    body.anim.Advance();
    lens.anim.Advance();
    // Read after the tick, so a state entered during this frame already counts here.
    const CirropBroStateId id = StateId();
    // TickMirrorFollow writes motionAngle, but the matrices are built from rotation.
    if (id == kCirropMirrorFollow)
        for (int i = 0; i < 3; ++i) rotation[i] = motionAngle[i];
    // The operator is hidden while it waits, so its matrices and shadows are left as they are.
    if (id == kCirropWaitAtDoor) return 1;
    if (variant != 0)
        UpdateShadowOperator();
    else
        UpdateShadowMirror();
    return 1;
}

s32 CirropBro::Render() {
    if (hidden == 1 || !(filesHeld & 1)) return 1;
    // The lens's current texture frame must be in the body's data before the draw.
    if (lens.file.get()) TextureSequenceOps::Update(&lens, &body.data);
    body.ModelAnim::Render(nullptr);
    return 1;
}

// ---- The mirror ----

void CirropBro::TickMirrorFollow() {
    Camera* cam = camera();
    if (!cam) return;
    const Vec3 eye = cam->mEye;
    const fx32 plane = mirror_plane();
    // The position lies on the plane for the moment, so that the sound object below spawns at the
    // mirror itself. Afterwards x and z become the reflection's, while y stays the eye's.
    position = {plane, eye.y, eye.z};
    if (game_current_level() != kMirrorLevel && !soundSpawned) {
        Player* p = ClosestPlayer();
        if (p && p->position.x > kMirrorPlane) {
            Actor::Spawn(kProfileSoundObject, 0, &position, nullptr, area, 0xFFFF);
            soundSpawned = 1;
        }
    }
    const Vec3 reflected = mirror_of(eye, plane);
    position.x = reflected.x;
    position.z = reflected.z;
    if (game_current_level() == kMirrorLevel && position.x > kLevel47ClampX) position.x = kLevel47ClampX;
    // A mirror across x negates the yaw, and half a turn is added: camera yaw 0x2000 gives 0x6000.
    // The pitch only changes sign.
    motionAngle[1] = u16(0x8000 - cam->mYaw);
    motionAngle[0] = u16(-cam->mPitch);
}

void CirropBro::UpdateShadowOperator() {
    Matrix4x3& m = body.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    // The turns go Y, X, Z here but Z, Y, X in UpdateShadowMirror. Rotations do not commute, so
    // the two orders cannot be merged into one helper.
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateX(&m, rotation[0]);
    Mtx43::RotateZ(&m, rotation[2]);
    place_shadow(this, &shadowB, &shadowMatrixB);
}

void CirropBro::UpdateShadowMirror() {
    Matrix4x3& m = body.transform;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZ(&m, rotation[2]);
    Mtx43::RotateY(&m, rotation[1]);
    Mtx43::RotateX(&m, rotation[0]);
    // In the mirror role shadowA serves the operator, which leaves shadowB with its own matrix for
    // the player's image. Without a player only the operator's shadow is updated.
    place_shadow(this, &shadowA, &shadowMatrixB);
    Player* q = ClosestPlayer();
    if (!q) return;
    const Vec3 image = mirror_of(q->position, mirror_plane());
    Mtx43::LoadTranslation(&mirrorShadowMatrix, image.x >> 3, image.y >> 3, image.z >> 3);
    fx32 height = 0, radius = 0;
    q->ShadowSize(&height, &radius);
    dActor_c::UpdateShadow(this, &shadowB, &mirrorShadowMatrix, height, radius, kShadowOpacity);
}

// ---- The door and the briefing ----

void CirropBro::EnterWaitAtDoor() { hidden = 1; }

void CirropBro::TickWaitAtDoor() {
    Player* p = ClosestPlayer();
    // The limit is one fixed-point step above -40.0, so a player at exactly z = -40.0 still waits.
    if (!p || !word2_has(kBriefingTriggerBit) || p->position.z < -0x27FFF) return;
    // Nothing has been changed yet when the player refuses the state, so the next frame simply
    // tries again.
    if (!p->StartPickupState(kMeetingAction, -1, false)) return;
    p->mEventPoint = position;
    position = {p->position.x - 1000 * kOne, p->mGroundY + 1000 * kOne, p->position.z};
    // Saved before the state change, because EnterFlyToPlayer then moves z to 600. TickFlyAway
    // later heads for this point, 1000 units beside the player and 1000 above the ground.
    home = position;
    hidden = 0;
    CirropStates::ChangeState(this, kCirropFlyToPlayer);
}

void CirropBro::EnterFlyToPlayer() {
    position.z = 0x258000;
    frame = 0;
    deathTimer = 40;
}

void CirropBro::TickFlyToPlayer() {
    Player* p = ClosestPlayer();
    if (!p) return;
    p->mEventPoint = position;
    // With a standing player the 1000 units in x alone take 50 ticks at 20 a tick, so the 40-tick
    // timer runs out before the arrival.
    if (deathTimer == 0) Sound::FadeMusicTo(kBriefingJingle, kMusicLow, kJingleUp, kJingleRate, 0);
    loop_sound(this);
    const Vec3 to{p->position.x, p->position.y + 0x70000, p->position.z + 0xC8000};
    Vec3_ApproachLinear(&position, &to, 0x14000);
    StepAngleToward(&motionAngle[1], yaw_to(position, to), 0x800);
    rotation[1] = motionAngle[1];
    if (Vec3::Dist(&position, &to) < 0x14000) {
        // Must be set before the change: TickBriefing talks to partner and does nothing more than
        // turn without one.
        partner = p;
        CirropStates::ChangeState(this, kCirropBriefing);
    }
}

void CirropBro::EnterBriefing() {
    // Set at the start, not the end, so InitResources refuses a new operator even if this briefing
    // is cut short.
    word2_set(kBriefingBegunBit, true);
    talkStep = 0;
}

void CirropBro::TickBriefing() {
    if (Player* q = ClosestPlayer()) StepAngleToward(&rotation[1], yaw_to(position, q->position), 0x800);
    Player* p = partner.get();
    if (!p) return;
    // The talk moves at most one step a frame. Step 0 repeats StartTalk until it is accepted,
    // steps 1 and 2 wait for text state 7 to come and go, step 3 waits for state 9, and the last
    // waits for the player's hold kind 2.
    switch (talkStep) {
    case 0:
        p->mStateFlags |= 0x400;
        if (p->StartTalk(this, kBriefingMessage, &position, 1, 0)) talkStep = 1;
        break;
    case 1:
        if (text_mode() == 7) talkStep = 2;
        break;
    case 2:
        if (text_mode() != 7) {
            Sound::PlayBank2(kBriefingSound);
            indicator(true);
            talkStep = 3;
        }
        break;
    case 3:
        if (text_mode() == 9) talkStep = 4;
        break;
    default:
        if (p->GetHoldKind() == 2) CirropStates::ChangeState(this, kCirropFlyAway);
        break;
    }
}

void CirropBro::EnterFlyAway() {
    // The briefing turned only rotation, so the heading is taken from it; otherwise the turn home
    // would start from the old flight course.
    motionAngle[1] = rotation[1];
    deathTimer = 70;
}

void CirropBro::TickFlyAway() {
    const u16 home_yaw = yaw_to(position, home);
    StepAngleToward(&motionAngle[1], home_yaw, 0x800);
    StepAngleToward(&rotation[1], motionAngle[1], 0x800);
    loop_sound(this);
    // It turns before it travels. Facing directly away, 12 steps of 0x800 leave a gap of exactly
    // 0x2000, which is not yet below the limit, so it sets off on the 13th.
    if (AngleDiffAbs(motionAngle[1], home_yaw) < 0x2000) {
        ApproachPointXZ(&position, &home, 0x1E000);
        ApproachLinear(&position.y, home.y, 0x1E000);
    }
    // The end needs the timer at 0, a music fade that reports success and a partner back in idle.
    // Each is tried again every frame, and a vanished partner does not hold it up.
    if (deathTimer != 0) return;
    if (!Sound::FadeMusicTo(kBriefingJingle, kJingleUp, 0, kJingleOffRate, 0)) return;
    Player* p = partner.get();
    if (p && !Player_IsInTalkEndIdle(p)) return;
    MarkForDestruction();
    indicator(false);
}

// ---- The intro shots ----

void CirropBro::EnterGreeting() {
    home = {s32(0xFFA60000), 0x1C0000, 0x1A66000};
    if (Player* p = ClosestPlayer()) {
        playerYaw = s16(p->rotation[1]);
        Player_EnterWaitState(p);
    }
    script_view(v(-1917, 751, 6710), v(-1256, 396, 6793));
    partner = nullptr;
    deathTimer = 121;
    position = home;
}

void CirropBro::TickGreeting() {
    Player* p = ClosestPlayer();
    if (!p) return;
    // Uses the operator's yaw from the previous tick, as the new one is only worked out on the
    // next line.
    face_operator(this, p);
    rotation[1] = yaw_to(position, p->position);
    ++frame;
    rotation[0] = 0x1000;
    rotation[2] = 0x800;
    hidden = 0;
    Sound::FadeMusicTo(kIntroJingle, kMusicLow, kJingleUp, kJingleRate, 0);
    switch (frame) {
    case 1: Player_SetCutscenePose(p, 1); break;
    case 120: Message::Open(1); break;
    case 130: Player_SetCutscenePose(p, 0); break;
    case 180: script_advance(); break;
    case 210: CirropStates::ChangeState(this, kCirropIntroTurn); break;
    default: break;
    }
}

void CirropBro::EnterTurn() {
    frame = 0;
    partner = nullptr;
    rotation[2] = 0;
    script_view(v(-1315, 382, 6697), v(-1452, 500, 7375));
}

void CirropBro::TickTurn() {
    Player* p = ClosestPlayer();
    if (!p) return;
    face_operator(this, p);
    const s32 old = frame++;
    if (old == 89) Player_React(p);
    // The pitch climbs 0x400 a tick from 0x1000 for three ticks, so the nod peaks at 0x1C00 on
    // frame 90, the tick of the player's reaction, and never reaches 0x2000. It is back at 0x1000
    // by frame 93.
    const u16 pitch = frame >= 88 && frame <= 90 ? 0x2000 : 0x1000;
    StepAngleToward(&rotation[0], pitch, 0x400);
    if (frame > 120) CirropStates::ChangeState(this, kCirropIntroTalk);
}

void CirropBro::EnterTalk() {
    frame = 0;
    partner = nullptr;
}

void CirropBro::TickTalk() {
    Player* p = ClosestPlayer();
    if (!p) return;
    // The cases test the count before the increment, so the first tick is 0, whereas TickGreeting
    // counts from 1. Each message opened here gets a scripted advance later: 0 with 39, 139 with
    // 237.
    const s32 old = frame++;
    switch (old) {
    case 0: Message::Open(2); break;
    case 19: p->ChangeState(PlayerStateId(57)); break;
    case 39:
    case 237: script_advance(); break;
    case 139: Message::Open(3); break;
    case 239:
        p->rotation[0] = p->rotation[2] = p->motionAngle[0] = p->motionAngle[2] = 0;
        p->rotation[1] = p->motionAngle[1] = u16(playerYaw);
        CirropStates::ChangeState(this, kCirropIntroHover);
        break;
    default: break;
    }
}

void CirropBro::EnterHover() {
    frame = 0;
    phase = 0;
    position = home = {s32(0xFFA60000), 0x2C0000, 0x1C6F000};
    script_view(v(-772, 961, 7287), v(-1344, 225, 6628));
    horzSpeed = 0;
}

void CirropBro::TickHover() {
    Player* p = ClosestPlayer();
    if (!p) return;
    phase += 0x500;
    ++frame;
    // Height is rebuilt from home.y each tick, swinging 26 units either way. The cast wraps phase
    // into one turn: at frame 52 it is 0x10400, read as 0x0400.
    position.y = home.y + mul(sin_of(u16(phase)), 0x1A000);
    if (frame == 50) p->SetAnim(179, 0, kOne, 0);
    rotation[1] = motionAngle[1] = 0x6000;
    ApproachLinear(&horzSpeed, frame < 75 ? 0x4000 : 0x8000, 0x1000);
    loop_sound(this);
    if (frame > 120) {
        // EnterFlight does not set motionAngle, so the flight's curve starts from this heading.
        rotation[1] = motionAngle[1] = 0x4000;
        CirropStates::ChangeState(this, kCirropIntroFlight);
    }
}

void CirropBro::EnterFlight() {
    horzSpeed = 0;
    frame = phase = 0;
    spare = 0;
    eye = v(-921, 1770, 4626);
    target = v(-1179, 469, 6140);
    script_view(eye, target);
    // From here phase is no bob angle but the turning step of the flight course, which replaces
    // the 0 written above.
    phase = 160;
    position = v(-1600, 888, 5744);
}

void CirropBro::TickFlight() {
    if (!ClosestPlayer()) return;
    const Vec3 dest = v(0, 1240, -260);
    loop_sound(this);
    StepAngleToward(&rotation[1], yaw_to(position, dest), 0x200);
    StepAngleToward(&rotation[0], pitch_to(position, dest), 0x200);
    ApproachLinear(&horzSpeed, 0x28000, 0x2000);
    // The course bends slowly at first: the step is 160 on the first tick, grows by 5 a tick and
    // stops at 0x800. The body's own yaw turns at a fixed 0x200.
    StepAngleToward(&motionAngle[1], yaw_to(position, dest), phase);
    phase += 5;
    if (phase > 0x800) phase = 0x800;
    ++frame;
    // The shot stands still for 24 ticks; then the eye chases the operator at half its speed while
    // the target drifts to a fixed point.
    if (frame >= 25) {
        const Vec3 look = v(-1292, 277, 7445);
        Vec3_ApproachLinear(&eye, &position, horzSpeed / 2);
        Vec3_ApproachLinear(&target, &look, horzSpeed / 2);
        Camera::SetScriptEye(&eye);
        Camera::SetScriptTarget(&target);
    }
    const fx32 d = Vec3::Dist(&position, &dest);
    // The flight is cut 2000 units short of dest.
    if (d <= 0 || d < 0x7D0000) CirropStates::ChangeState(this, kCirropIntroPullBack);
}

void CirropBro::EnterPullBack() {
    hidden = 1;
    frame = 0;
}

void CirropBro::TickPullBack() {
    Player* p = ClosestPlayer();
    if (!p) return;
    const Vec3 back = v(-1200, 415, 6800);
    // Only the eye moves, 112 units a tick; the target stays where TickFlight left it.
    Vec3_ApproachLinear(&eye, &back, 0x70000);
    Camera::SetScriptEye(&eye);
    ++frame;
    if (frame <= 100) return;
    if (!Sound::FadeMusicTo(kIntroJingle, kJingleUp, 0, kJingleOffRate, 0)) return;
    leave_script_view();
    // Speed and velocity are cleared because Behavior goes on calling Move while the operator
    // waits at the door.
    horzSpeed = 0;
    frame = phase = 0;
    velocity = {0, 0, 0};
    rotation[0] = 0;
    p->ChangeState(PlayerStateId(14));
    // Written only once the whole opening has run, so an opening broken off earlier plays again
    // from the greeting.
    word2_set(kIntroSeenBit, true);
    CirropStates::ChangeState(this, kCirropWaitAtDoor);
}

