// The rolling iron ball: set-up and clean-up, the kinds' routines, the player
// contact, the ground check, the path step, breaking, matrices and drawing.
#include "src/actors/common/iron_ball.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "src/actors/common/mounted_states.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kFall = -0x4000, kMaxFall = -0x46000, kAimHeight = 0x82000;
constexpr fx32 kMinSpawn = 0x400000, kMinSpawn25 = 0x200000, kSpawnBelow = 40 * kOne, kLevel22Floor = -2500 * kOne;
constexpr fx32 kBigSize = 0x64000, kSmallSize = 30 * kOne, kFreeCap = 28 * kOne, kRailCap = 0x23000;
constexpr fx32 kRailAccel = kOne / 4, kRailLift = 15 * kOne, kRailBounce = 20 * kOne, kLooseBounce = 8 * kOne;
constexpr fx32 kSlopeFall = 8 * kOne;
constexpr u32 kCylinderFlags = 0x200004, kAttack = 960, kStomp = 0x10, kAttackFlags = 0x3C0;
constexpr u32 kCheckerKeepVy = 0x80, kCheckerGround = 0x10;
constexpr u16 kPlayer = 191, kNoSlot = 0xFFFF;
constexpr u32 kBreakEffect = 15, kBreakSound = 371, kBlockedSound = 181, kLandSound = 64, kRollSound = 138;
constexpr u8 kGiantCharacter = 2;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
s8 level() { return game_current_level(); }

// The kinds' routines, by kind: the ball's state table.
using KindFn = void (*)(RollingIronBall*);
constexpr KindFn kKinds[kIronBallKinds] = {&RollingIronBall::TickSpawner, &RollingIronBall::TickFree,
                                           &RollingIronBall::TickRail, &RollingIronBall::TickLoose,
                                           &RollingIronBall::TickRail};
StateEntry* const kKindEntries[kIronBallKinds] = {
    state_forward<&RollingIronBall::TickSpawner>, state_forward<&RollingIronBall::TickFree>,
    state_forward<&RollingIronBall::TickRail>, state_forward<&RollingIronBall::TickLoose>,
    state_forward<&RollingIronBall::TickRail>};

fx32 spawn_maximum(s8 lv) {
    if (lv == 25) {
        const fx32* distance = data_binding<const fx32>("iron_ball.level25_spawn_distance");
        return distance ? *distance : 0;
    }
    if (lv == 6) return 4600 * kOne;
    if (lv == 22 || lv == 24) return 7000 * kOne;
    return 6500 * kOne;
}

bool is_live_spawner(const RollingIronBall* s) {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileRollingIronBall, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileRollingIronBall, a))
        if (a == s) return true;
    return false;
}

}  // namespace

StateHostEntry iron_ball_state_entry(u32 row) {
    return row < kIronBallKinds ? state_host_entry(kKindEntries[row]) : nullptr;
}

// ---- Set-up and clean-up ----

s32 RollingIronBall::InitResources(RollingIronBall* b) {
    b->ballKind = u8(b->param & 0xF);
    if (b->ballKind >= kIronBallKinds) {
        // Only kinds 0-4 have a routine: a level that places another is damaged.
        std::fprintf(stderr, "[ironball] kind %u has no routine; not created\n", unsigned(b->ballKind));
        return 0;
    }
    if (SharedFilePtr* f = data_binding<SharedFilePtr>("iron_ball.model_file")) {
        const u8 before = f->ref_count;
        void* data = SharedFilePtr::LoadBMD(f);
        if (f->ref_count > before) b->fileHeld = 1;
        if (!data || !b->model.Model::DoSetFile(data, 1, -1)) return 0;
    }
    b->shadow.InitCylinder();
    b->gravity = kFall;
    b->terminalVelocity = kMaxFall;
    const u32 path_index = (b->param >> 4) & 0xF;
    b->param >>= 4;
    const s8 lv = level();
    switch (b->ballKind) {
        case kBallSpawner:
            b->minDistance = lv == 25 ? kMinSpawn25 : kMinSpawn;
            b->maxDistance = spawn_maximum(lv);
            break;
        case kBallFree:
            b->actorFlags |= 1;
            b->scale = {kOne, kOne, kOne};
            dCcAc_c::Init(&b->cylinder, b, kBigSize, kBigSize, kCylinderFlags, kAttack);
            dBgCh_Actr::Setup(&b->checker, b, kBigSize, kBigSize, 0, 0);
            b->checker.state |= kCheckerKeepVy;
            break;
        default: {
            b->path.path = level_path_record(path_index);
            b->pathPoints = PathPtr::NumPoints(&b->path);
            b->pointIndex = 0;
            PathPtr::GetPoint(&b->path, &b->nextPoint, 0);
            if (b->pathPoints > 1 && b->nextPoint.x == b->position.x && b->nextPoint.y == b->position.y &&
                b->nextPoint.z == b->position.z) {
                b->prevTarget = b->nextPoint;
                b->pointIndex = 1;
                PathPtr::GetPoint(&b->path, &b->nextPoint, 1);
            } else {
                b->prevTarget = b->position;
            }
            b->PathStep();
            b->motionAngle[1] = b->yawToNext;
            b->killHeight = level_kill_height();
            fx32 size = kBigSize;
            if (lv == 25) {
                b->horzSpeed = 10 * kOne;
                b->scale = {kOne / 2, kOne / 2, kOne / 2};
                size = kSmallSize;
                b->killHeight = -1600 * kOne;
            } else {
                b->scale = {kOne, kOne, kOne};
                if (lv == 24) {
                    b->horzSpeed = 25 * kOne;
                    b->killHeight = -5000 * kOne;
                } else if (lv == 22) {
                    b->horzSpeed = 10 * kOne;
                    b->killHeight = -2500 * kOne;
                } else {
                    b->horzSpeed = lv == 6 ? 20 * kOne : 10 * kOne;
                }
            }
            dCcAc_c::Init(&b->cylinder, b, size, size, kCylinderFlags, kAttack);
            dBgCh_Actr::Setup(&b->checker, b, size, size, 0, 0);
            b->Move(nullptr);
            b->checker.state |= kCheckerKeepVy;
            break;
        }
    }
    b->liveBalls = 0;
    b->cooldown = 0;
    b->wallHit = 0;
    b->rollSound = 0;
    return 1;
}

s32 RollingIronBall::CleanupResources(RollingIronBall* b) {
    if (RollingIronBall* s = b->spawner.get()) {
        // The spawner may have gone before its balls (a level's teardown).
        if (is_live_spawner(s) && s->liveBalls) --s->liveBalls;
        b->spawner = nullptr;
    }
    if (b->fileHeld)
        if (SharedFilePtr* f = data_binding<SharedFilePtr>("iron_ball.model_file")) SharedFilePtr::Release(f);
    b->fileHeld = 0;
    b->rollSound = 0;
    return 1;
}

// ---- The frame ----

s32 RollingIronBall::Behavior(RollingIronBall* b) {
    if (b->ballKind >= kIronBallKinds) return 1;
    if (const StateMemberFn* pair = mounted_state_pair(StateMountKind::RollingIronBall, b->ballKind))
        state_call(b, *pair);
    else
        kKinds[b->ballKind](b);
    return 1;
}

s32 RollingIronBall::Render(RollingIronBall* b) {
    if (b->ballKind != kBallSpawner && b->model.data.file) Model::Render(&b->model, &b->scale.x);
    return 1;
}

fx32 RollingIronBall::OnAimedAtWithEgg(RollingIronBall*) { return kAimHeight; }

void RollingIronBall::TickSpawner(RollingIronBall* b) {
    if (b->cooldown) {
        --b->cooldown;
        return;
    }
    const s8 lv = level();
    if (b->liveBalls >= (lv == 6 ? kIronBallLimitLevel6 : kIronBallLimit)) return;
    Player* p = b->ClosestPlayer();
    if (!p) return;
    if ((b->param & 0xF) != 4 && p->position.y > b->position.y - kSpawnBelow) return;
    const fx32 h = Vec3::HorzDist(&b->position, &p->position);
    if (h < b->minDistance || h > b->maxDistance) return;
    u16 cooldown = 127;
    if (lv == 22) {
        if (p->position.y < kLevel22Floor) return;
        cooldown = 63;
    }
    static Vec3 at;
    at = b->position;
    auto* ball = static_cast<RollingIronBall*>(
        static_cast<dActor_c*>(Actor::Spawn(kProfileRollingIronBall, b->param, &at, b->motionAngle, b->area, kNoSlot)));
    if (!ball) return;
    for (int i = 0; i < 3; ++i) ball->motionAngle[i] = b->motionAngle[i];
    ball->spawner = b;
    ++b->liveBalls;
    b->cooldown = cooldown;
}

void RollingIronBall::TickFree(RollingIronBall* b) {
    if (b->Contact() || b->KnockedOut()) return;
    b->CheckGround();
    if (b->wallHit) {
        b->motionAngle[1] = dActor_c::ReflectAngle(b->wallNormal.x, b->wallNormal.z, b->motionAngle[1]);
        b->velocity.x = mul(sin_of(b->motionAngle[1]), b->horzSpeed) - 3 * b->wallNormal.x;
        b->velocity.z = mul(cos_of(b->motionAngle[1]), b->horzSpeed) - 3 * b->wallNormal.z;
    }
    if (b->checker.IsOnGround()) {
        b->velocity.x += 3 * b->floorNormal.x;
        b->velocity.z += 3 * b->floorNormal.z;
        b->horzSpeed = Vec3::HorzLen(&b->velocity);
        if (b->scale.x == kOne && b->horzSpeed > kFreeCap) {
            const u16 yaw = u16(cstd::atan2(b->velocity.x, b->velocity.z));
            b->horzSpeed = kFreeCap;
            b->velocity.x = mul(sin_of(yaw), kFreeCap);
            b->velocity.z = mul(cos_of(yaw), kFreeCap);
        }
        if (!b->wasOnGround) b->LandingEffects();
        else b->KeepRolling();
    }
    const fx32 vy = b->velocity.y + b->gravity;
    b->velocity.y = vy < b->terminalVelocity ? b->terminalVelocity : vy;
    b->ApplyVelocity(nullptr);
    b->UpdateMatrices();
    b->RegisterCylinder();
}

void RollingIronBall::TickRail(RollingIronBall* b) {
    if (b->Contact() || b->KnockedOut()) return;
    const bool end = b->PathStep();
    StepAngleToward(&b->motionAngle[1], b->yawToNext, 2048);
    if (end) {
        b->ballKind = kBallLoose;
        if (b->checker.IsOnGround()) {
            b->position.y += kRailLift;
            b->velocity.y = 0;
        }
        b->UpdateMatrices();
        b->RegisterCylinder();
        return;
    }
    const fx32 fall = b->velocity.y;
    b->CheckGround();
    if (b->wallHit) {
        b->motionAngle[1] = dActor_c::ReflectAngle(b->wallNormal.x, b->wallNormal.z, b->motionAngle[1]);
        b->rollSound = 0;
    }
    if (b->checker.IsOnGround()) {
        if (!b->wasOnGround) {
            b->LandingEffects();
            if (fall < -kRailBounce) b->velocity.y = -fall / 2;
        }
        if (b->horzSpeed > kRailCap) b->horzSpeed = kRailCap;
        if (b->ballKind == kBallRailFast) {
            ApproachLinear(&b->horzSpeed, kRailCap, kRailAccel);
        } else {
            b->velocity.x += 3 * b->floorNormal.x;
            b->velocity.z += 3 * b->floorNormal.z;
            b->horzSpeed = Vec3::HorzLen(&b->velocity);
            if (b->horzSpeed > kRailCap) b->horzSpeed = kRailCap;
        }
    }
    b->Move(nullptr);
    b->UpdateMatrices();
    b->RegisterCylinder();
}

void RollingIronBall::TickLoose(RollingIronBall* b) {
    if (b->Contact() || b->KnockedOut()) return;
    const fx32 fall = b->velocity.y;
    b->CheckGround();
    if (b->position.y < b->killHeight || b->wallHit) {
        b->Break();
        return;
    }
    if (b->checker.IsOnGround()) {
        b->velocity.x += 3 * b->floorNormal.x;
        b->velocity.z += 3 * b->floorNormal.z;
        b->horzSpeed = Vec3::HorzLen(&b->velocity);
        b->motionAngle[1] = u16(cstd::atan2(b->velocity.x, b->velocity.z));
        if (!b->wasOnGround) {
            b->LandingEffects();
            if (fall < -kLooseBounce) b->velocity.y = -fall + -fall / 2;
        } else {
            b->KeepRolling();
        }
    }
    const fx32 vy = b->velocity.y + b->gravity;
    b->velocity.y = vy < b->terminalVelocity ? b->terminalVelocity : vy;
    b->ApplyVelocity(nullptr);
    b->UpdateMatrices();
    b->RegisterCylinder();
}

// ---- The shared steps ----

bool RollingIronBall::Contact() {
    if (!cylinder.hitFlags) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kPlayer) return false;
    auto* p = static_cast<Player*>(who);
    if (Player_IsUntouchable(p)) return false;
    const u32 f = cylinder.hitFlags;
    if (f & kStomp) {
        static const s16 kNoSpin[3] = {0, 0, 0};
        position.y += OnAimedAtWithEgg(this);
        KnockAway(kNoSpin, p);
        checker.state &= ~kCheckerGround;
    } else if (!(f & kAttackFlags)) {
        p->Hurt(&position, 2, 0xC000, 1, 0, 1);
    } else if (u8(p->param) == kGiantCharacter) {
        Break();
        return true;
    } else {
        Sound::Play(0, kBlockedSound, &cameraPosition.x);
    }
    return false;
}

bool RollingIronBall::KnockedOut() {
    const s32 r = StepKnockedAway(&checker, &model.transform, 3);
    if (r == 2) {
        dPa_c::Spawn(kBreakEffect, position.x, position.y, position.z);
        Sound::PlayBank3(kBreakSound, &cameraPosition.x);
    }
    return r != 0;
}

void RollingIronBall::CheckGround() {
    wasOnGround = checker.IsOnGround() ? 1 : 0;
    const fx32 x = position.x, z = position.z;
    UpdateBgCheck(&checker, level() == 25 ? 0 : 3);
    wallHit = 0;
    if (checker.HasContactFlag8()) {
        const u16 wall_yaw = u16(cstd::atan2(wallNormal.x, wallNormal.z));
        if (AngleDiffAbs(wall_yaw, motionAngle[1]) > 0x4000) wallHit = 1;
    }
    if (!checker.IsOnGround()) return;
    floorNormal = groundNormal;
    if (!wallHit) {
        position.x = x;
        position.z = z;
    }
    if (floorNormal.y) {
        const fx32 dot = fx32((s64(floorNormal.x) * velocity.x + s64(floorNormal.z) * velocity.z + 0x800) >> 12);
        velocity.y = -FxDiv(dot, floorNormal.y) - kSlopeFall;
    }
}

bool RollingIronBall::PathStep() {
    if (pathPoints == 0) return true;
    const fx32 pos[3] = {position.x, position.y, position.z};
    const fx32 to[3] = {nextPoint.x, nextPoint.y, nextPoint.z};
    const fx32 from[3] = {prevTarget.x, prevTarget.y, prevTarget.z};
    bool passed = true;
    for (int a = 0; a < 3 && passed; ++a) {
        const fx32 d = to[a] - from[a];
        passed = d == 0 || (d > 0 ? pos[a] >= to[a] : pos[a] <= to[a]);
    }
    bool wrapped = false;
    if (passed) {
        prevTarget = nextPoint;
        if (++pointIndex >= pathPoints) {
            pointIndex = 0;
            wrapped = true;
        }
        PathPtr::GetPoint(&path, &nextPoint, pointIndex);
    }
    yawToNext = u16(cstd::atan2(nextPoint.x - position.x, nextPoint.z - position.z));
    return wrapped;
}

void RollingIronBall::Break() {
    dPa_c::Spawn(kBreakEffect, position.x, position.y, position.z);
    SpawnSmokePuff(&position);
    Sound::PlayBank3(kBreakSound, &cameraPosition.x);
    rollSound = 0;
    MarkForDestruction();
}

void RollingIronBall::LandingEffects() {
    Sound::PlayBank3(kLandSound, &cameraPosition.x);
    Vec3 at = position;
    EffectAtGround(&at, true);
}

void RollingIronBall::KeepRolling() {
    rollSound = Sound::PlayLoopingAt(rollSound, 3, kRollSound, &cameraPosition.x, 0);
}

void RollingIronBall::UpdateMatrices() {
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y + mul(50 * kOne, scale.y)) >> 3,
                           position.z >> 3);
    const fx32 width = mul(200 * kOne, scale.x);
    const fx32 depth = checker.IsOnGround() ? mul(90 * kOne, scale.y) : mul(450 * kOne, scale.y);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, width, depth, 15);
}

void RollingIronBall::RegisterCylinder() {
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
}

