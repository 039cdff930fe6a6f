// The princess: the head turn toward the player, the talk, and the ground
// moves of her seated rows.
#include "src/actors/castle/princess.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/files/static_file_refs.h"
#include "src/models/bmd.h"
#include "src/player/player.h"

// Her file references (the body 1011 and the seven animations 1008, 1009,
// 1010, 1012, 1014, 1015, 1017 in that order), built on first use; words of
// the image.
VX_IMAGE_BAND_OBJECT(StaticFileRefs<8>, vx_princess_files, 176);

namespace {

using PrincessStates = PrincessAmarel_row::states;

constexpr fx32 kCylRadius = 0x90000, kCylHeight = 0xC0000, kChecker = 0x40000, kGravity = -0x2000,
               kLowest = -0x3C000, kOne = 0x1000;
constexpr u32 kCylFlags = 0x4800004, kTalkTouch = 0x8000000;
constexpr fx32 kAimBelow = 0x1E000, kLookFar = 0x15E000, kTalkLookAbove = 0xA0000;
constexpr fx32 kWalkSpeed = 0x1800, kFastSpeed = 0x4000, kHopRise = 0xA000, kSlopeDrop = 0x8000;
constexpr fx32 kShadowA = 0x8C000, kShadowB = 0x32000;
constexpr u16 kLookCone = 0x3000, kHeadYawStep = 0x250, kHeadPitchStep = 0x100, kTalkTurn = 0x514;
// The animations in the order of the princess's file list.
enum Anim : u32 { kAnimHop, kAnim1009, kAnim1010, kAnimWait, kAnimHalt, kAnimSpeak, kAnimWalk, kAnims };
// Without the game data's head node, a node past any model's: no head turn.
constexpr u32 kNoHeadNode = 0xFFFF;

SharedFilePtr* file(u32 n) {
    SharedFilePtr* refs = vx_princess_files.get({1011, 1008, 1009, 1010, 1012, 1014, 1015, 1017});
    return n <= kAnims ? &refs[n] : nullptr;
}

u32 node_count(const Model* m) {
    const auto* h = reinterpret_cast<const BmdHeader*>(m->data.file.get());
    return h ? h->bone_count : 0;
}

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

}  // namespace

PrincessStateId PrincessAmarel::StateId() const { return PrincessStateId(PrincessStates::StateOf(this)); }

void PrincessAmarel::Animate(u32 n, bool hold) {
    if (!(filesHeld & (2u << n))) return;
    if (void* data = file(n + 1) ? file(n + 1)->data.get() : nullptr)
        body.ModelAnim::SetAnim(data, hold ? kAnimHold : 0, kOne, 0);
}

s32 PrincessAmarel::InitResources(PrincessAmarel* p) {
    SharedFilePtr* model = file(0);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    p->filesHeld |= 1;
    if (!p->body.Model::DoSetFile(data, 1, -1)) return 0;
    for (u32 n = 0; n < kAnims; ++n)
        if (SharedFilePtr* f = file(n + 1); f && SharedFilePtr::LoadBCA(f)) p->filesHeld |= u8(2u << n);
    p->shadow.InitCylinder();
    dCcAc_c::Init(&p->cylinder, p, kCylRadius, kCylHeight, kCylFlags, 0);
    dBgCh_Actr::Setup(&p->checker, p, kChecker, kChecker, 0, 0);
    p->gravity = kGravity;
    p->terminalVelocity = kLowest;
    p->classVector = {kOne, kOne, kOne};
    PrincessStates::ChangeState(p, kPrincessWait);
    p->BuildMatrices();
    return 1;
}

s32 PrincessAmarel::CleanupResources(PrincessAmarel* p) {
    for (u32 n = 0; n <= kAnims; ++n)
        if ((p->filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    p->filesHeld = 0;
    return 1;
}

void PrincessAmarel::LookAtPlayer() {
    headYawTarget = headPitchTarget = 0;
    if (Player* pl = ClosestPlayer()) {
        const Vec3 aim{pl->position.x, pl->position.y - kAimBelow, pl->position.z};
        const u16 yaw = u16(Vec3_HorzAngle(&position, &aim));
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
    if ((checker.state & kActrOnGround) && n.y != 0)
        velocity.y = -FxDiv(mul(n.z, velocity.z) + mul(n.x, velocity.x), n.y) - kSlopeDrop;
}

s32 PrincessAmarel::Behavior(PrincessAmarel* p) {
    if (p->state.get()) PrincessStates::TickState(p);
    p->LookAtPlayer();
    if (p->animMode != 1) p->body.anim.Advance();
    dCc_c::ClearHits(&p->cylinder);
    dCc_c::Register(&p->cylinder);
    p->BuildMatrices();
    return 1;
}

s32 PrincessAmarel::Render(PrincessAmarel* p) {
    if (p->filesHeld & 1) p->body.ModelAnim::Render(nullptr);
    return 1;
}

void PrincessAmarel::EnterWait(PrincessAmarel* p) {
    p->Animate(kAnimWait, false);
    p->animMode = 0;
}

void PrincessAmarel::TickWait(PrincessAmarel* p) {
    if (!(p->cylinder.hitFlags & kTalkTouch)) return;
    auto* pl = static_cast<Player*>(dActor_c::FindWithUniqueId(p->cylinder.hitOwnerId));
    if (!pl || pl->profileId != kPlayerProfile) return;
    p->talker = pl;
    if (pl->CanGrab(p, false)) PrincessStates::ChangeState(p, kPrincessSpeak);
}

void PrincessAmarel::EnterSpeak(PrincessAmarel* p) {
    p->Animate(kAnimSpeak, false);
    p->body.anim.Advance();
    p->talkStep = 1;
    p->animMode = 1;
}

void PrincessAmarel::TickSpeak(PrincessAmarel* p) {
    Player* t = p->talker.get();
    if (!t) {
        PrincessStates::ChangeState(p, kPrincessWait);
        return;
    }
    switch (p->talkStep) {
    case 0:
        if (t->CanGrab(p, true)) p->talkStep = 1;
        return;
    case 1: {
        if (!StepAngleToward(&p->rotation[1], u16(Vec3_HorzAngle(&p->position, &t->position)), kTalkTurn)) return;
        const Vec3 look{p->position.x, p->position.y + kTalkLookAbove, p->position.z};
        if (t->StartTalk(p, kPrincessMessage, &look, 0, 0)) p->talkStep = 2;
        return;
    }
    default:
        if (t->GetHoldKind() == -1) PrincessStates::ChangeState(p, kPrincessWait);
        return;
    }
}

void PrincessAmarel::EnterWalk(PrincessAmarel* p) {
    p->Animate(kAnimWalk, false);
    p->horzSpeed = kWalkSpeed;
    p->animMode = 2;
}

void PrincessAmarel::TickWalk(PrincessAmarel* p) {
    p->motionAngle[1] = p->rotation[1];
    p->MoveOnGround();
}

void PrincessAmarel::EnterHalt(PrincessAmarel* p) {
    p->Animate(kAnimHalt, false);
    p->horzSpeed = kFastSpeed;
    p->animMode = 3;
}

s32 PrincessAmarel::TickHalt(PrincessAmarel*) { return 1; }

void PrincessAmarel::EnterHop(PrincessAmarel* p) {
    p->Animate(kAnimHop, true);
    p->horzSpeed = kFastSpeed;
    p->velocity.y = kHopRise;
    p->animMode = 4;
}

void PrincessAmarel::TickHop(PrincessAmarel* p) { p->MoveOnGround(); }

