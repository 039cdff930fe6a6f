// The rolling iron ball: set-up and clean-up, the kinds' routines, the player
// contact, the ground check, the path step, breaking, matrices and drawing.
#include "src/actors/common/iron_ball.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
// Lengths and speeds are fixed point with 4096 as 1.0: the fall gains 4.0 a frame up to 70.0, and
// 0x400000 is 1024.0.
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

fx32 spawn_maximum(s8 lv) {
    if (lv == 25) {
        // Without the game data the maximum is 0, below the 512.0 minimum of level 25, so
        // TickSpawner finds no distance that fits and releases nothing.
        const fx32* distance = data_binding<const fx32>("iron_ball.level25_spawn_distance");
        return distance ? *distance : 0;
    }
    if (lv == 6) return 4600 * kOne;
    if (lv == 22 || lv == 24) return 7000 * kOne;
    return 6500 * kOne;
}

// Only compares addresses and never reads through the pointer, since the spawner it names may
// already be gone.
bool is_live_spawner(const RollingIronBall* s) {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileRollingIronBall, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileRollingIronBall, a))
        if (a == s) return true;
    return false;
}

}  // namespace

// ---- Set-up and clean-up ----

s32 RollingIronBall::InitResources() {
    ballKind = u8(param & 0xF);
    if (ballKind >= kIronBallKinds) {
        // Only kinds 0-4 have a routine: a level that places another is damaged.
        std::fprintf(stderr, "[ironball] kind %u has no routine; not created\n", unsigned(ballKind));
        return 0;
    }
    if (SharedFilePtr* f = data_binding<SharedFilePtr>("iron_ball.model_file")) {
        void* data = take_held_file(f, 1, &fileHeld, FileLoad::Model);
        if (!data || !model.Model::DoSetFile(data, 1, -1)) return 0;
    }
    shadow.ShadowModel::InitCylinder();
    gravity = kFall;
    terminalVelocity = kMaxFall;
    // The path bits are read before the shift drops the kind. A rail ball's 0x32 is kind 2 on path
    // 3 and keeps 3; a spawner's 0x120 keeps 0x12, which makes its balls kind 2 on path 1.
    const u32 path_index = (param >> 4) & 0xF;
    param >>= 4;
    const s8 lv = level();
    switch (ballKind) {
        case kBallSpawner:
            minDistance = lv == 25 ? kMinSpawn25 : kMinSpawn;
            maxDistance = spawn_maximum(lv);
            break;
        case kBallFree:
            actorFlags |= 1;
            scale = {kOne, kOne, kOne};
            dCcAc_c::Init(&cylinder, this, kBigSize, kBigSize, kCylinderFlags, kAttack);
            dBgCh_Actr::Setup(&checker, this, kBigSize, kBigSize, 0, 0);
            checker.state |= kCheckerKeepVy;
            break;
        // Rail, fast rail and loose balls all get a path, a speed and a kill height, as a rail
        // ball turns loose later without a new set-up.
        default: {
            path.path = level_path_record(path_index);
            pathPoints = PathPtr::NumPoints(&path);
            pointIndex = 0;
            PathPtr::GetPoint(&path, &nextPoint, 0);
            // A ball placed exactly on point 0 heads for point 1, because a direction to its own
            // position would mean nothing. Otherwise the first leg runs from the start position to
            // point 0.
            if (pathPoints > 1 && nextPoint.x == position.x && nextPoint.y == position.y &&
                nextPoint.z == position.z) {
                prevTarget = nextPoint;
                pointIndex = 1;
                PathPtr::GetPoint(&path, &nextPoint, 1);
            } else {
                prevTarget = position;
            }
            // Run here for yawToNext, which the next line takes as the first heading.
            PathStep();
            motionAngle[1] = yawToNext;
            killHeight = level_kill_height();
            fx32 size = kBigSize;
            if (lv == 25) {
                horzSpeed = 10 * kOne;
                scale = {kOne / 2, kOne / 2, kOne / 2};
                size = kSmallSize;
                killHeight = -1600 * kOne;
            } else {
                scale = {kOne, kOne, kOne};
                if (lv == 24) {
                    horzSpeed = 25 * kOne;
                    killHeight = -5000 * kOne;
                } else if (lv == 22) {
                    horzSpeed = 10 * kOne;
                    killHeight = -2500 * kOne;
                } else {
                    horzSpeed = lv == 6 ? 20 * kOne : 10 * kOne;
                }
            }
            dCcAc_c::Init(&cylinder, this, size, size, kCylinderFlags, kAttack);
            dBgCh_Actr::Setup(&checker, this, size, size, 0, 0);
            Move(nullptr);
            checker.state |= kCheckerKeepVy;
            break;
        }
    }
    liveBalls = 0;
    cooldown = 0;
    wallHit = 0;
    rollSound = 0;
    return 1;
}

s32 RollingIronBall::CleanupResources() {
    // Lowering the count lets a spawner at its limit release another ball; the test for zero keeps
    // the byte from wrapping to 255.
    if (RollingIronBall* s = spawner.get()) {
        // The spawner may have gone before its balls (a level's teardown).
        if (is_live_spawner(s) && s->liveBalls) --s->liveBalls;
        spawner = nullptr;
    }
    give_back_held_file(data_binding<SharedFilePtr>("iron_ball.model_file"), 1, &fileHeld);
    rollSound = 0;
    return 1;
}

// ---- The frame ----

s32 RollingIronBall::Behavior() {
    // The cell is chosen by ballKind, so after TickRail sets kBallLoose the next frame runs
    // TickLoose.
    RollingIronBall_row::states::RunState(this);
    return 1;
}

s32 RollingIronBall::Render() {
    if (ballKind != kBallSpawner && model.data.file) Model::Render(&model, &scale.x);
    return 1;
}

fx32 RollingIronBall::OnAimedAtWithEgg() { return kAimHeight; }

void RollingIronBall::TickSpawner() {
    if (this->cooldown) {
        --this->cooldown;
        return;
    }
    const s8 lv = level();
    if (liveBalls >= (lv == 6 ? kIronBallLimitLevel6 : kIronBallLimit)) return;
    Player* p = ClosestPlayer();
    if (!p) return;
    // The stored word is already shifted, so this tests the kind of the balls to be released, not
    // the spawner's own. Spawners of kind 4 balls skip the rule that the player be at least 40.0
    // below.
    if ((param & 0xF) != 4 && p->position.y > position.y - kSpawnBelow) return;
    const fx32 h = Vec3::HorzDist(&position, &p->position);
    if (h < minDistance || h > maxDistance) return;
    // 127 waiting frames follow a release, so the next comes on the 128th at the earliest; level
    // 22 halves that to the 64th.
    u16 cooldown = 127;
    if (lv == 22) {
        if (p->position.y < kLevel22Floor) return;
        cooldown = 63;
    }
    static Vec3 at;
    at = position;
    auto* ball = static_cast<RollingIronBall*>(
        static_cast<dActor_c*>(Actor::Spawn(kProfileRollingIronBall, param, &at, motionAngle, area, kNoSlot)));
    // A failed spawn leaves the count and the cooldown alone, so the next frame tries again.
    if (!ball) return;
    for (int i = 0; i < 3; ++i) ball->motionAngle[i] = motionAngle[i];
    ball->spawner = this;
    ++liveBalls;
    this->cooldown = cooldown;
}

void RollingIronBall::TickFree() {
    if (Contact() || KnockedOut()) return;
    CheckGround();
    if (wallHit) {
        motionAngle[1] = dActor_c::ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
        velocity.x = mul(sin_of(motionAngle[1]), horzSpeed) - 3 * wallNormal.x;
        velocity.z = mul(cos_of(motionAngle[1]), horzSpeed) - 3 * wallNormal.z;
    }
    if (checker.IsOnGround()) {
        // The floor normal leans downhill, so adding three times its horizontal part speeds the
        // ball up down a slope and slows it going up; a level floor adds nothing.
        velocity.x += 3 * floorNormal.x;
        velocity.z += 3 * floorNormal.z;
        horzSpeed = Vec3::HorzLen(&velocity);
        // Both components are rebuilt from the yaw to cap the speed without turning the ball:
        // (30.0, 40.0) is 50.0 long and becomes about (16.8, 22.4).
        if (scale.x == kOne && horzSpeed > kFreeCap) {
            const u16 yaw = u16(cstd::atan2(velocity.x, velocity.z));
            horzSpeed = kFreeCap;
            velocity.x = mul(sin_of(yaw), kFreeCap);
            velocity.z = mul(cos_of(yaw), kFreeCap);
        }
        if (!wasOnGround) LandingEffects();
        else KeepRolling();
    }
    const fx32 vy = velocity.y + gravity;
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
    ApplyVelocity(nullptr);
    UpdateMatrices();
    RegisterCylinder();
}

void RollingIronBall::TickRail() {
    if (Contact() || KnockedOut()) return;
    const bool end = PathStep();
    StepAngleToward(&motionAngle[1], yawToNext, 2048);
    // PathStep also reports the end for a path without points, so such a ball turns loose on the
    // first tick that gets this far. Lifting a grounded ball by 15.0 and clearing its fall starts
    // the loose phase off the floor.
    if (end) {
        ballKind = kBallLoose;
        if (checker.IsOnGround()) {
            position.y += kRailLift;
            velocity.y = 0;
        }
        UpdateMatrices();
        RegisterCylinder();
        return;
    }
    // Kept before CheckGround, which overwrites velocity.y on the ground. A landing at -24.0 is
    // past the 20.0 threshold and rebounds at 12.0.
    const fx32 fall = velocity.y;
    CheckGround();
    if (wallHit) {
        motionAngle[1] = dActor_c::ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
        rollSound = 0;
    }
    if (checker.IsOnGround()) {
        if (!wasOnGround) {
            LandingEffects();
            if (fall < -kRailBounce) velocity.y = -fall / 2;
        }
        if (horzSpeed > kRailCap) horzSpeed = kRailCap;
        // The accelerating kind ignores the slope and gains 0.25 a frame on the ground: from 10.0
        // it takes 100 such frames to reach 35.0.
        if (ballKind == kBallRailFast) {
            ApproachLinear(&horzSpeed, kRailCap, kRailAccel);
        } else {
            velocity.x += 3 * floorNormal.x;
            velocity.z += 3 * floorNormal.z;
            horzSpeed = Vec3::HorzLen(&velocity);
            if (horzSpeed > kRailCap) horzSpeed = kRailCap;
        }
    }
    Move(nullptr);
    UpdateMatrices();
    RegisterCylinder();
}

void RollingIronBall::TickLoose() {
    if (Contact() || KnockedOut()) return;
    const fx32 fall = velocity.y;
    CheckGround();
    if (position.y < killHeight || wallHit) {
        Break();
        return;
    }
    if (checker.IsOnGround()) {
        velocity.x += 3 * floorNormal.x;
        velocity.z += 3 * floorNormal.z;
        horzSpeed = Vec3::HorzLen(&velocity);
        // The heading follows the new velocity because CheckGround compares it with the wall's yaw
        // in the next frame.
        motionAngle[1] = u16(cstd::atan2(velocity.x, velocity.z));
        if (!wasOnGround) {
            LandingEffects();
            if (fall < -kLooseBounce) velocity.y = -fall + -fall / 2;
        } else {
            KeepRolling();
        }
    }
    const fx32 vy = velocity.y + gravity;
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
    ApplyVelocity(nullptr);
    UpdateMatrices();
    RegisterCylinder();
}

// ---- The shared steps ----

bool RollingIronBall::Contact() {
    // Reads the hits gathered since RegisterCylinder last cleared them, so the ball ticks call it
    // first.
    if (!cylinder.hitFlags) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who->profileId != kPlayer) return false;
    auto* p = static_cast<Player*>(who);
    if (Player_IsUntouchable(p)) return false;
    const u32 f = cylinder.hitFlags;
    // A stomp wins over the other flags. Failing that, a touch without an attack flag hurts the
    // player, and an attack breaks the ball for the giant character or only makes a sound for the
    // others. Only the break returns true; after a stomp the caller goes on to KnockedOut.
    if (f & kStomp) {
        static const s16 kNoSpin[3] = {0, 0, 0};
        position.y += OnAimedAtWithEgg();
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
    // Must come before UpdateBgCheck replaces the contact, as a landing is ground contact now with
    // none before.
    wasOnGround = checker.IsOnGround() ? 1 : 0;
    const fx32 x = position.x, z = position.z;
    UpdateBgCheck(&checker, level() == 25 ? 0 : 3);
    wallHit = 0;
    if (checker.HasContactFlag8()) {
        const u16 wall_yaw = u16(cstd::atan2(wallNormal.x, wallNormal.z));
        // A wall counts only if the heading is more than a quarter turn from its normal, that is,
        // into the wall. With a normal yaw of 0, heading 0x8000 hits and 0x3000 does not.
        if (AngleDiffAbs(wall_yaw, motionAngle[1]) > 0x4000) wallHit = 1;
    }
    if (!checker.IsOnGround()) return;
    floorNormal = groundNormal;
    // Without a wall, any sideways shift from the check is undone and only the height stays. With
    // one, the checked position is kept.
    if (!wallHit) {
        position.x = x;
        position.z = z;
    }
    // Gives the vertical speed that follows the slope, less 8.0 to hold the ball down. For a
    // normal of x 0.6, y 0.8 and a velocity.x of 8.0 the dot is 4.8, so the result is -6.0 - 8.0 =
    // -14.0. A zero normal.y is left out because it would divide by zero.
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
    // A point is passed when every axis that differs along the leg has reached its end; an axis
    // with equal ends never blocks. On a leg from x 0 to 100, x must be at least 100.
    for (int a = 0; a < 3 && passed; ++a) {
        const fx32 d = to[a] - from[a];
        passed = d == 0 || (d > 0 ? pos[a] >= to[a] : pos[a] <= to[a]);
    }
    bool wrapped = false;
    if (passed) {
        prevTarget = nextPoint;
        // With 4 points, index 3 becomes 4 and wraps to 0, and the true result tells TickRail the
        // path has ended.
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
    // The matrices hold positions at one eighth of world scale: 100.0 becomes 12.5.
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, (position.y + mul(50 * kOne, scale.y)) >> 3,
                           position.z >> 3);
    const fx32 width = mul(200 * kOne, scale.x);
    // In the air the shadow's depth is five times that on the ground. The half-size balls of level
    // 25 get a width of 100.0 and a depth of 45.0 or 225.0.
    const fx32 depth = checker.IsOnGround() ? mul(90 * kOne, scale.y) : mul(450 * kOne, scale.y);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, width, depth, 15);
}

// Clearing comes after Contact has read the hits; a tick ended early by Contact or KnockedOut
// skips both calls.
void RollingIronBall::RegisterCylinder() {
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
}

