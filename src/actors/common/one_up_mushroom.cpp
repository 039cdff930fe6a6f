// The mushroom: set-up and clean-up, the frame, the fourteen behaviours and
// their shared steps, the collection and the count-down of a parent, the
// matrices, the shadow and drawing.
#include "src/actors/common/one_up_mushroom.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kBigRadius = 0x64000, kBigHeight = 0x40000, kMegaSize = 0x41000, kOneUpSize = 0x32000;
constexpr fx32 kCheckerSize = 0x32000, kFall = -0x2000, kMaxFall = -0x32000, kRollFall = -0x4000;
constexpr fx32 kMaxForward = 0xF000, kRollStep = 0x19000, kRollMax = 0x28000, kRise = 0x28000;
constexpr fx32 kWander = 0x2000, kFleeSpeed = 0x8000, kChaseSpeed = 0xA000, kRiseStep = 0x5000, kRiseTop = 0x64000;
constexpr fx32 kSparkleAbove = 0x1E000, kLogoAbove = 0xB4000, kPieceEffectAbove = 0x28000;
constexpr fx32 kParentAbove = 0x32000, kPieceSide = 0x1F4000, kChaseBelow = 0x50000, kChaseAir = 0xC8000;
constexpr fx32 kShadowPiece = 0x50000, kShadowGround = 0x3C000, kShadowMargin = 0x14000, kShadowProbe = 0x28000;
constexpr fx32 kShadowMin = 0xA000;
constexpr fx32 kLevel7Height = 0xDAC000;
constexpr u32 kCylinderFlags = 0x100002, kAttack = 0x8000, kCylinderOff = 1, kCollectHit = 0x400000;
constexpr u32 kHeldFlag = 0x40000, kOutsideClip = 0x8, kCheckerFlag80 = 0x80;
constexpr u32 kOneUpSound = 110, kEmergeSound = 104, kDropSound = 105, kPieceSound = 18, kPieceSoundDry = 17;
constexpr u16 kProfileOneUpLogo = 331, kProfilePlayer = 191, kNoSlot = 0xFFFF, kPieceSpin = 0xC00, kTurn = 0x1000;
constexpr u32 kPieceEffect = 210, kMegaSparkle = 264, kOneUpSparkle = 0;
constexpr u16 kPopOutArc = 17, kEmergeEnd = 37, kWanderFrames = 300, kBlinkFrom = 30, kVanishAt = 70;
constexpr s32 kNear = 3000, kTrigger = 1000, kRollRange = 5000;

bool is_piece(u32 type) { return type == kMushroomPiece || type == kMushroomChaserPiece; }
bool versus() { return game_level_words().versus_mode != 0; }
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

// The behaviours in the order of the types.
using TypeFn = void (*)(da1up_c*);
constexpr TypeFn kTypes[kMushroomTypes] = {
    &da1up_c::Type0,     &da1up_c::Type1,     &da1up_c::Type2,  &da1up_c::Type3,     &da1up_c::Type4,
    &da1up_c::Type5,     &da1up_c::TypeChild, &da1up_c::Type7,  &da1up_c::TypeChild, &da1up_c::Type9,
    &da1up_c::Type10,    &da1up_c::TypePiece, &da1up_c::TypePiece, &da1up_c::Type13,
};

}  // namespace

// ---- Set-up and clean-up ----

SharedFilePtr* mushroom_model_file(u16 profile, bool piece) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("one_up_mushroom.model_files");
    if (!files) return nullptr;
    if (piece) return &files[2];
    return profile == kProfileOneUp ? &files[0] : profile == kProfileMegaMushroom ? &files[1] : nullptr;
}

s32 da1up_c::InitResources(da1up_c* m) {
    m->type = m->param & 0xF;
    if (m->type >= kMushroomTypes) {
        // Levels never place these: there is no behaviour and no flag row.
        std::fprintf(stderr, "[mushroom] type %u has no behaviour; not created\n", unsigned(m->type));
        return 0;
    }
    const bool piece = is_piece(m->type);
    SharedFilePtr* file = mushroom_model_file(m->profileId, piece);
    if (!file) return 0;
    const u8 before = file->ref_count;
    void* data = piece ? file->data.get() : SharedFilePtr::LoadBMD(file);
    if (!piece && file->ref_count > before) m->fileHeld = 1;
    if (!data || !m->model.Model::DoSetFile(data, 1, 1)) return 0;
    m->shadow.InitCylinder();

    const bool big = piece || m->type == kMushroomChild || m->type == kMushroomChaserChild;
    const fx32 size = m->profileId == kProfileMegaMushroom ? kMegaSize : kOneUpSize;
    dCcAc_c::Init(&m->cylinder, m, big ? kBigRadius : size, big ? kBigHeight : size, kCylinderFlags, 0);
    if (piece) m->cylinder.mask |= kAttack;

    m->subState = 0;
    // All fourteen rows (the key's least size); the type is below 14 here.
    if (const auto* flags = data_binding<const MushroomTypeFlags>("one_up_mushroom.type_flags")) {
        if (flags[m->type].cylinderOff) m->cylinder.kind |= kCylinderOff;
        if (flags[m->type].clearFlag0) m->actorFlags &= ~1u;
    }
    m->isNear = piece ? 1 : 0;
    m->visible = 1;
    m->count = u8((m->param >> 4) & 0xF);
    m->start = m->position;
    m->gravity = kFall;
    m->terminalVelocity = kMaxFall;
    dBgCh_Actr::Setup(&m->checker, m, kCheckerSize, kCheckerSize, 0, 0);
    m->checker.state |= kCheckerFlag80;

    // The mushroom high in level 7 waits for its own star.
    if (game_current_level() == 7 && m->position.y == kLevel7Height && m->position.z == 0 &&
        (game_current_act() == 1 || !SaveData::IsStarCollectedInLevel(7, 1))) {
        m->MarkForDestruction();
        return 0;
    }
    return 1;
}

s32 da1up_c::CleanupResources(da1up_c* m) {
    if (is_piece(m->type)) {
        dPa_c::Spawn(kPieceEffect, m->position.x, m->position.y + kPieceEffectAbove, m->position.z);
        return 1;
    }
    if (m->fileHeld)
        if (SharedFilePtr* file = mushroom_model_file(m->profileId, false)) SharedFilePtr::Release(file);
    m->fileHeld = 0;
    return 1;
}

// ---- The frame ----

s32 da1up_c::Behavior(da1up_c* m) {
    if (m->StepHeld(&m->checker)) {
        m->UpdateMatrices();
        dCc_c::ClearHits(&m->cylinder);
        return 1;
    }
    m->holder = nullptr;
    const u32 sub = m->subState, type = m->type;
    kTypes[m->type < kMushroomTypes ? m->type : 0](m);
    m->frames = u16(m->frames + 1);
    m->deathTimer = m->frames;
    // A new sub-state (or the rise becoming type 0) starts its own count.
    if (m->subState != sub || m->type != type) m->frames = m->deathTimer = 0;
    dCc_c::ClearHits(&m->cylinder);
    dCc_c::Register(&m->cylinder);
    m->UpdateMatrices();
    return 1;
}

s32 da1up_c::Render(da1up_c* m) {
    if (m->isNear && m->visible && !(m->actorFlags & kHeldFlag) && m->model.data.file)
        Model::Render(&m->model, &m->classVector.x);
    return 1;
}

void da1up_c::UpdateMatrices() {
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    if (is_piece(type)) Mtx43::RotateZYX(&model.transform, 0, rotation[1], 0);
    if (!isNear) return;
    // The shadow shares the model's matrix and reaches down by its depth.
    fx32 radius, depth;
    if (is_piece(type)) {
        radius = depth = kShadowPiece;
    } else if (checker.IsOnGround()) {
        depth = kShadowGround;
        radius = 2 * cylinder.radius - kShadowMargin;
    } else {
        dBgCh_Gnd ground;
        Vec3 from = position;
        from.y += kShadowProbe;
        dBgCh_Gnd::SetPos(&ground, &from, this);
        // No ground: the probe's start stands in for it.
        const fx32 below = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
        fx32 h = position.y - below;
        if (h < kOne) h = kOne;
        depth = h + kShadowGround;
        radius = 2 * cylinder.radius - fx32((s64(h) * 384) >> 12) - kShadowMargin;
        if (radius < kShadowMin) radius = kShadowMin;
    }
    dActor_c::UpdateShadow(this, &shadow, &model.transform, radius, depth, 15);
}

// ---- Collection ----

u32 da1up_c::ParentTypeOf(u32 t) {
    switch (t) {
        case kMushroomPiece: case kMushroomChild: return kMushroomParent;
        case kMushroomChaserPiece: case kMushroomChaserChild: return kMushroomChaser;
        default: return 0;
    }
}

void da1up_c::CountDownParent(Player* p) {
    const u32 parent_type = ParentTypeOf(type);
    for (dActor_c* a = dActor_c::FindWithActorId(profileId, nullptr); a; a = dActor_c::FindWithActorId(profileId, a)) {
        auto* other = static_cast<da1up_c*>(a);
        if (other == this || other->type != parent_type) continue;
        // A count already at 0 stays there (the parent is out).
        if (other->count) --other->count;
        break;
    }
    if (is_piece(type) && p) {
        AddPlayerCoins(p->mPlayerNo, 1);
        p->Heal(256);
        Sound::PlayBank3(p->mInWater ? kPieceSound : kPieceSoundDry, &cameraPosition.x);
    }
}

void da1up_c::Collect(Player* p) {
    if (ParentTypeOf(type)) {
        CountDownParent(p);
        return;
    }
    if (profileId == kProfileOneUp) {
        Sound::PlayBank3(kOneUpSound, &cameraPosition.x);
        AddLives(1);
        const Vec3 at = {position.x, position.y + kLogoAbove, position.z};
        Actor::Spawn(kProfileOneUpLogo, 8, &at, nullptr, area, kNoSlot);
    } else if (p) {
        Player_BecomeGiant(p);
    }
}

bool da1up_c::CheckCollected() {
    if (!(cylinder.hitFlags & kCollectHit)) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kProfilePlayer) return false;
    Collect(static_cast<Player*>(who));
    MarkForDestruction();
    return true;
}

s32 da1up_c::OnTurnIntoEgg(da1up_c* m, Player* eater) {
    m->Collect(eater);
    dActor_c::DestroyForLevelPart(m);
    return 0;
}

// ---- The shared steps ----

void da1up_c::Physics(bool keep_xz) {
    Move(nullptr);
    const bool wall = UpdateBgCheck(&checker, 0) != 0;
    if (checker.IsOnGround()) {
        if (!keep_xz && groundNormal.y != kOne) {
            velocity.x += 10 * groundNormal.x;
            velocity.z += 10 * groundNormal.z;
        }
        velocity.y = (checker.state & kActrLanded) ? mul(velocity.y, -1638) : 0;
    }
    if (!keep_xz) {
        const fx32 xz = fx32(Sqrt64(u64(s64(velocity.x) * velocity.x + s64(velocity.z) * velocity.z)));
        if (xz > horzSpeed) horzSpeed = xz;
        if (horzSpeed > kMaxForward) horzSpeed = kMaxForward;
    }
    if (wall) motionAngle[1] = ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
    wallHit = wall;
}

void da1up_c::NearCheck() {
    isNear = IsClosestPlayerNear(kNear) ? 1 : 0;
    if (isNear) cylinder.mask |= kAttack;
}

void da1up_c::Sparkle() {
    if (!versus() && (actorFlags & kOutsideClip)) return;
    effectHandles[0] = dPa_c::SpawnOrMove(effectHandles[0], profileId == kProfileMegaMushroom ? kMegaSparkle : kOneUpSparkle,
                                          position.x, position.y + kSparkleAbove, position.z, nullptr, nullptr);
}

void da1up_c::EmergeArc(u32 from) {
    const u32 f = frames >= from ? frames - from : 0;
    if (f < 5) {
        velocity.y = kRise;
        return;
    }
    motionAngle[0] = u16(motionAngle[0] - kTurn);
    velocity.y = mul(cos_of(motionAngle[0]), 30 * kOne) + 2 * kOne;
    horzSpeed = -mul(sin_of(motionAngle[0]), 30 * kOne);
}

bool da1up_c::FleeStep() {
    motionAngle[1] = u16(HorzAngleToCPlayer() + 0x8000);
    Physics(false);
    return wallHit || !IsClosestPlayerNear(kNear);
}

void da1up_c::Vanish(bool keep_xz) {
    Physics(keep_xz);
    if (frames >= kBlinkFrom) visible = u8(frames & 1);
    if (frames >= kVanishAt) MarkForDestruction();
}

// ---- The behaviours ----

namespace {

// Types 0 and 1: the emerge arc, then wander (or flee) at `speed`.
void emerge(da1up_c* m, fx32 speed, bool flee) {
    m->NearCheck();
    m->Sparkle();
    switch (m->subState) {
        case 0:
            if (m->frames == 0) Sound::PlayBank3(kEmergeSound, &m->cameraPosition.x);
            m->EmergeArc(0);
            m->Physics(false);
            if (m->frames >= kEmergeEnd) {
                m->actorFlags &= ~1u;
                m->subState = 1;
                m->horzSpeed = speed;
                m->motionAngle[0] = 0;
            }
            break;
        case 1:
            if (m->CheckCollected()) return;
            if (flee) {
                if (m->FleeStep()) m->subState = 2;
            } else {
                m->Physics(false);
                if (m->frames >= kWanderFrames) m->subState = 2;
            }
            break;
        default:
            if (m->CheckCollected()) return;
            m->Vanish(false);
            break;
    }
}

// Types 5 and 7 wait while pieces are out, then pop out.
bool pop_out(da1up_c* m) {
    if (m->count) return false;
    m->cylinder.mask |= kAttack;
    m->velocity.y = kRise;
    Sound::PlayBank3(kEmergeSound, &m->cameraPosition.x);
    m->actorFlags &= ~1u;
    m->isNear = 1;
    m->subState = 1;
    return true;
}

// Sub-states 0 and 1 of types 5 and 7: the wait, the pop-out, and from its
// frame 17 the arc; true at frame 37 of the pop-out.
bool popped_out(da1up_c* m) {
    if (m->subState == 0) {
        pop_out(m);
        return false;
    }
    if (m->frames >= kPopOutArc) {
        m->EmergeArc(kPopOutArc);
        m->Sparkle();
    }
    m->Physics(false);
    return m->frames >= kEmergeEnd;
}

}  // namespace

void da1up_c::Type0(da1up_c* m) { emerge(m, kWander, false); }
void da1up_c::Type1(da1up_c* m) { emerge(m, kFleeSpeed, true); }

void da1up_c::Type2(da1up_c* m) {
    m->Sparkle();
    switch (m->subState) {
        case 0:
            m->NearCheck();
            if (m->CheckCollected()) return;
            m->Physics(true);
            if (m->IsClosestPlayerNear(kTrigger)) {
                m->gravity = kRollFall;
                m->subState = 1;
            }
            break;
        case 1:
            if (m->CheckCollected()) return;
            if (m->checker.IsOnGround()) {
                m->horzSpeed += kRollStep;
                m->velocity.y = 0;
            } else {
                m->horzSpeed = fx32((s64(m->horzSpeed) * 4014) >> 12);
            }
            if (m->horzSpeed > kRollMax) m->horzSpeed = kRollMax;
            m->Physics(true);
            if (!m->IsClosestPlayerNear(kRollRange)) m->subState = 2;
            break;
        default:
            if (m->CheckCollected()) return;
            m->Vanish(true);
            break;
    }
}

void da1up_c::Type3(da1up_c* m) {
    m->NearCheck();
    if (m->CheckCollected()) return;
    m->Physics(false);
}

void da1up_c::Type4(da1up_c* m) {
    m->NearCheck();
    if (m->CheckCollected()) return;
    switch (m->subState) {
        case 0:
            m->Physics(false);
            if (m->IsClosestPlayerNear(kTrigger)) {
                m->velocity.y = kRise;
                m->subState = 1;
            }
            break;
        case 1:
            m->Sparkle();
            if (m->FleeStep()) m->subState = 2;
            break;
        default:
            m->Vanish(false);
            break;
    }
}

void da1up_c::Type5(da1up_c* m) {
    switch (m->subState) {
        case 0: case 1:
            if (popped_out(m)) {
                m->horzSpeed = kFleeSpeed;
                m->motionAngle[0] = 0;
                m->subState = 2;
            }
            break;
        case 2:
            if (m->CheckCollected()) return;
            m->Sparkle();
            if (m->FleeStep()) m->subState = 3;
            break;
        default:
            if (m->CheckCollected()) return;
            m->Vanish(false);
            break;
    }
}

void da1up_c::Type7(da1up_c* m) {
    switch (m->subState) {
        case 0: case 1:
            if (popped_out(m)) {
                m->gravity = 0;
                m->horzSpeed = kChaseSpeed;
                m->subState = 2;
            }
            break;
        default: {
            if (m->CheckCollected()) return;
            auto* p = reinterpret_cast<dActor_c*>(m->ClosestPlayer());
            if (p) {
                Vec3 target = p->position;
                target.y -= kChaseBelow;
                if (reinterpret_cast<Player*>(p)->mAirborne) target.y += kChaseAir;
                const fx32 dx = target.x - m->position.x, dz = target.z - m->position.z;
                const fx32 dy = target.y - m->position.y;
                const fx32 flat = fx32(Sqrt64(u64(s64(dx) * dx + s64(dz) * dz)));
                const u16 yaw = u16(cstd::atan2(dx, dz)), pitch = u16(cstd::atan2(flat, dy));
                for (int axis = 0; axis < 2; ++axis) {
                    u16& a = m->motionAngle[axis == 0 ? 1 : 0];
                    s32 d = s16(u16((axis == 0 ? yaw : pitch) - a));
                    if (d > kTurn) d = kTurn;
                    if (d < -kTurn) d = -kTurn;
                    a = u16(a + d);
                }
            }
            m->velocity.y = mul(cos_of(m->motionAngle[0]), 30 * kOne);
            m->horzSpeed = mul(sin_of(m->motionAngle[0]), 30 * kOne);
            m->Physics(true);
            break;
        }
    }
}

void da1up_c::TypeChild(da1up_c* m) { m->CheckCollected(); }

void da1up_c::Type9(da1up_c* m) {
    const Vec3 parent = {m->start.x, m->start.y + kParentAbove, m->start.z};
    Actor::Spawn(m->profileId, 0x25, &parent, nullptr, m->area, kNoSlot);
    for (fx32 side : {-kPieceSide, kPieceSide}) {
        const Vec3 at = {m->start.x + side, m->start.y, m->start.z};
        Actor::Spawn(m->profileId, kMushroomPiece, &at, nullptr, m->area, kNoSlot);
    }
    m->MarkForDestruction();
}

void da1up_c::Type10(da1up_c* m) {
    m->isNear = 1;
    m->position.y += kRiseStep;
    if (m->position.y < m->start.y + kRiseTop) return;
    m->position.y = m->start.y + kRiseTop;
    m->type = kMushroomEmerge;
}

void da1up_c::TypePiece(da1up_c* m) {
    m->rotation[1] = u16(m->rotation[1] + kPieceSpin);
    m->CheckCollected();
}

void da1up_c::Type13(da1up_c* m) {
    if (m->subState == 0 && m->frames == 0) Sound::PlayBank3(kDropSound, &m->cameraPosition.x);
    m->NearCheck();
    m->Sparkle();
    if (m->subState == 1 && m->CheckCollected()) return;
    m->Physics(false);
    if (m->subState == 0 && m->checker.IsOnGround()) {
        m->actorFlags &= ~1u;
        m->subState = 1;
    }
}

// ---- The C entries of the class's seat ----

