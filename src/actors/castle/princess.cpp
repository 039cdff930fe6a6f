// The princess: the head turn toward the player, the talk, and the ground
// moves of her seated rows.
#include "src/actors/castle/princess.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/models/bmd.h"
#include "src/player/player.h"

namespace {

using PrincessStates = PrincessAmarel_row::states;

// Lengths are fixed point with 12 fraction bits, so kOne is 1.0, the 0x90000 radius is 144.0 and
// gravity takes 2.0 off the vertical speed.
constexpr fx32 kCylRadius = 0x90000, kCylHeight = 0xC0000, kChecker = 0x40000, kGravity = -0x2000,
               kLowest = -0x3C000, kOne = 0x1000;
constexpr u32 kCylFlags = 0x4800004, kTalkTouch = 0x8000000;
constexpr fx32 kAimBelow = 0x1E000, kLookFar = 0x15E000, kTalkLookAbove = 0xA0000;
constexpr fx32 kWalkSpeed = 0x1800, kFastSpeed = 0x4000, kHopRise = 0xA000, kSlopeDrop = 0x8000;
constexpr fx32 kShadowA = 0x8C000, kShadowB = 0x32000;
// A full turn is 0x10000, so the look cone is 67.5 degrees to each side and the talk turn about 7
// degrees a step.
constexpr u16 kLookCone = 0x3000, kHeadYawStep = 0x250, kHeadPitchStep = 0x100, kTalkTurn = 0x514;
// The animations in the order of the princess's file list.
enum Anim : u32 { kAnimHop, kAnim1009, kAnim1010, kAnimWait, kAnimHalt, kAnimSpeak, kAnimWalk, kAnims };
// Without the game data's head node, a node past any model's: no head turn.
constexpr u32 kNoHeadNode = 0xFFFF;

// File 0 is the model and animation n is file n + 1; Animate and the filesHeld bits rely on that
// shift.
SharedFilePtr* file(u32 n) { return UnitModule<PrincessAmarel_row>::use(n); }

// Gives 0 without a model file, which makes the head test in BuildMatrices fail for every node
// number.
u32 node_count(const Model* m) {
    const auto* h = reinterpret_cast<const BmdHeader*>(m->data.file.get());
    return h ? h->bone_count : 0;
}

// The product is taken in 64 bits and rounded to nearest: 0x1800 x 0x1800 (1.5 x 1.5) gives 0x2400
// (2.25).
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

}  // namespace

PrincessStateId PrincessAmarel::StateId() const { return PrincessStateId(PrincessStates::StateOf(this)); }

// Animation n has bit n + 1 of filesHeld. For one that did not load, the call leaves the current
// animation running.
void PrincessAmarel::Animate(u32 n, bool hold) {
    if (!(filesHeld & (2u << n))) return;
    if (void* data = file(n + 1) ? file(n + 1)->data.get() : nullptr)
        body.ModelAnim::SetAnim(data, hold ? kAnimHold : 0, kOne, 0);
}

s32 PrincessAmarel::InitResources() {
    SharedFilePtr* model = file(0);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    // The bit is set before the model is built, so the reference is on record for CleanupResources
    // even when DoSetFile fails.
    filesHeld |= 1;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    // A missing animation does not stop the start. The seventh one takes bit 7, the last that
    // filesHeld has room for.
    for (u32 n = 0; n < kAnims; ++n)
        if (SharedFilePtr* f = file(n + 1); f && SharedFilePtr::LoadBCA(f)) filesHeld |= u8(2u << n);
    shadow.ShadowModel::InitCylinder();
    dCcAc_c::Init(&cylinder, this, kCylRadius, kCylHeight, kCylFlags, 0);
    dBgCh_Actr::Setup(&checker, this, kChecker, kChecker, 0, 0);
    gravity = kGravity;
    terminalVelocity = kLowest;
    classVector = {kOne, kOne, kOne};
    PrincessStates::ChangeState(this, kPrincessWait);
    BuildMatrices();
    return 1;
}

s32 PrincessAmarel::CleanupResources() {
    for (u32 n = 0; n <= kAnims; ++n)
        if ((filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    filesHeld = 0;
    return 1;
}

// Both targets start at zero each frame, so the head eases back to straight ahead once the player
// is too far off or outside the cone.
void PrincessAmarel::LookAtPlayer() {
    headYawTarget = headPitchTarget = 0;
    if (Player* pl = ClosestPlayer()) {
        const Vec3 aim{pl->position.x, pl->position.y - kAimBelow, pl->position.z};
        const u16 yaw = u16(Vec3_HorzAngle(&position, &aim));
        // Subtracting in 16 bits handles the wrap: yaw 0x0100 against a facing of 0xFF00 gives
        // 0x0200, not a nearly full turn back.
        const s16 off = s16(u16(yaw - rotation[1]));
        if (Vec3::HorzDist(&position, &pl->position) < kLookFar && off > -s32(kLookCone) && off < s32(kLookCone)) {
            headYawTarget = s16(u16(rotation[1] - yaw));
            headPitchTarget = s16(Vec3_VertAngle(&position, &aim));
        }
    }
    ApproachLinearShort(&headYaw, headYawTarget, s16(kHeadYawStep));
    ApproachLinearShort(&headPitch, headPitchTarget, s16(kHeadPitchStep));
}

void PrincessAmarel::BuildMatrices() {
    Matrix4x3& m = body.transform;
    Mtx43::LoadRotationY(&m, rotation[1]);
    // Model matrices work in position / 8, hence the shifts.
    m.m[3][0] = position.x >> 3;
    m.m[3][1] = position.y >> 3;
    m.m[3][2] = position.z >> 3;
    const u32* head_word = data_binding<const u32>("castle.princess.head_node");
    const u32 head = head_word ? *head_word : kNoHeadNode;
    Matrix4x3* nodes = body.data.matrices.get();
    if (nodes && head < node_count(&body)) {
        Mtx43::RotateY(&nodes[head], u16(headYaw));
        Mtx43::RotateZ(&nodes[head], u16(headPitch));
    }
    dActor_c::UpdateShadow(this, &shadow, &m, kShadowA, kShadowB, 15);
}

void PrincessAmarel::MoveOnGround() {
    Move(nullptr);
    dBgCh_Actr::Check(&checker);
    const Vec3& n = checker.sphere.floorNormal;
    // On the floor plane n.x*vx + n.y*vy + n.z*vz is 0; solving for vy makes her follow the slope.
    // The extra 8.0 downward presses her onto the ground, and on a level floor it is all that
    // remains. A zero n.y would divide by zero.
    if ((checker.state & kActrOnGround) && n.y != 0)
        velocity.y = -FxDiv(mul(n.z, velocity.z) + mul(n.x, velocity.x), n.y) - kSlopeDrop;
}

s32 PrincessAmarel::Behavior() {
    if (state.get()) PrincessStates::TickState(this);
    LookAtPlayer();
    if (animMode != 1) body.anim.Advance();
    // The hits are cleared after the state's tick has read them, and the cylinder is registered
    // again to collect the next ones.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    BuildMatrices();
    return 1;
}

s32 PrincessAmarel::Render() {
    if (filesHeld & 1) body.ModelAnim::Render(nullptr);
    return 1;
}

void PrincessAmarel::EnterWait() {
    Animate(kAnimWait, false);
    animMode = 0;
}

// The touching actor is looked up by id and must be a player. Until CanGrab agrees she stays in
// this state and asks again on the next touch.
void PrincessAmarel::TickWait() {
    if (!(cylinder.hitFlags & kTalkTouch)) return;
    auto* pl = static_cast<Player*>(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
    if (!pl || pl->profileId != kPlayerProfile) return;
    talker = pl;
    if (pl->CanGrab(this, false)) PrincessStates::ChangeState(this, kPrincessSpeak);
}

// The animation gets one step here because animMode 1 makes Behavior skip its own Advance. Talking
// begins at step 1, since TickWait has already asked CanGrab.
void PrincessAmarel::EnterSpeak() {
    Animate(kAnimSpeak, false);
    body.anim.Advance();
    talkStep = 1;
    animMode = 1;
}

// Step 1 turns her to the player and opens the message, and the last step waits for the hold kind
// to return to -1. If the talker is gone she goes back to waiting.
void PrincessAmarel::TickSpeak() {
    Player* t = talker.get();
    if (!t) {
        PrincessStates::ChangeState(this, kPrincessWait);
        return;
    }
    switch (talkStep) {
    case 0:
        if (t->CanGrab(this, true)) talkStep = 1;
        return;
    case 1: {
        if (!StepAngleToward(&rotation[1], u16(Vec3_HorzAngle(&position, &t->position)), kTalkTurn)) return;
        const Vec3 look{position.x, position.y + kTalkLookAbove, position.z};
        // A refused StartTalk leaves the step at 1, so it is tried again on the next tick.
        if (t->StartTalk(this, kPrincessMessage, &look, 0, 0)) talkStep = 2;
        return;
    }
    default:
        if (t->GetHoldKind() == -1) PrincessStates::ChangeState(this, kPrincessWait);
        return;
    }
}

void PrincessAmarel::EnterWalk() {
    Animate(kAnimWalk, false);
    horzSpeed = kWalkSpeed;
    animMode = 2;
}

void PrincessAmarel::TickWalk() {
    motionAngle[1] = rotation[1];
    MoveOnGround();
}

void PrincessAmarel::EnterHalt() {
    Animate(kAnimHalt, false);
    horzSpeed = kFastSpeed;
    animMode = 3;
}

s32 PrincessAmarel::TickHalt() { return 1; }

void PrincessAmarel::EnterHop() {
    Animate(kAnimHop, true);
    horzSpeed = kFastSpeed;
    velocity.y = kHopRise;
    animMode = 4;
}

void PrincessAmarel::TickHop() { MoveOnGround(); }

