// The fireball: set-up, the frame (knock-away, homing, hits, motion, range),
// the burst, its rewards and its trail effects.
#include "src/actors/common/fireball.h"

#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/course_cast_entries.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kRadius = 0x28000, kHeight = 0x50000, kCheckerSize = 0x32000, kBurstAbove = 0x50000;
constexpr fx32 kCruiseStep = 2457, kKnockSpeed = 0xA000, kKnockRise = 0x28000, kKnockFall = -8192,
               kKnockMaxFall = -0x32000;
constexpr u32 kCylinderFlags = 0x200002, kAttackFire = 0x8000, kCylinderOff = 1, kAttacking = 0x10,
              kProtectedHit = 0x8000;
constexpr u32 kHeld = 0x40000, kGrabbed = 0x20000, kWallBit = 0x8, kBurningFloor = 0x20;
constexpr u16 kPlayer = 191, kCoin = 288, kCap = 269, kVillain = 279, kNoSlot = 0xFFFF;
constexpr u16 kYawStep = 512;
constexpr u32 kKnockSound = 9, kBurstSound = 343, kKnockEffectA = 67, kKnockEffectB = 68;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
u32 roll() { return (RandomStep(&game_random_word()) >> 16) % 10; }

}  // namespace

s32 Fireball::InitResources(Fireball* f) {
    f->shadow.InitCylinder();
    dCcAc_c::Init(&f->cylinder, f, kRadius, kHeight, kCylinderFlags, 0);
    dBgCh_Actr::Setup(&f->checker, f, kCheckerSize, kCheckerSize, 0, 0);
    f->checker.SetSubFlag2();
    f->range = kFireballRange;
    f->frames = 0;
    f->travelled = 0;
    f->fxHandleA = f->fxHandleB = 0;
    f->fireKind = u8(f->param & 7);
    if (f->fireKind != 0 && f->fireKind != 4) f->cylinder.mask |= kAttackFire;
    return 1;
}

s32 Fireball::OnDinnetTryEat(Fireball* f, Player*) { return f->fireKind == 0 || f->fireKind == 4 ? 0 : 5; }

s32 Fireball::Behavior(Fireball* f) {
    if (f->actorFlags & kHeld) return 1;
    if (f->actorFlags & kGrabbed) {
        f->UpdateEffects();
        return 1;
    }
    const s32 knocked = f->StepKnockedAway(&f->checker, &f->shadowMatrix, 2);
    if (knocked == 1) {
        f->UpdateEffects();
        return 1;
    }
    if (knocked == 2) {
        f->Burst();
        return 1;
    }
    f->target = f->ClosestPlayer();
    if (f->fireKind != 3 && f->target)
        f->targetYaw = s16(Vec3_HorzAngle(&f->position, &f->target->position));
    else
        f->targetYaw = s16(f->rotation[1]);

    if (f->cylinder.hitFlags & kProtectedHit) {
        f->cylinder.kind |= kCylinderOff;
    } else if (f->cylinder.hitFlags) {
        dActor_c* hitter = dActor_c::FindWithUniqueId(f->cylinder.hitOwnerId);
        if (hitter && (f->cylinder.hitFlags & kAttacking)) {
            f->actorFlags &= ~(1u | kEnemyDeathMark);
            f->motionAngle[1] = u16(Vec3_HorzAngle(&hitter->position, &f->position));
            f->deathTimer = 30;
            f->spinSpeed[0] = f->spinSpeed[1] = f->spinSpeed[2] = 0;
            f->horzSpeed = kKnockSpeed;
            f->velocity.y = kKnockRise;
            f->deathState = 8;
            f->gravity = kKnockFall;
            f->terminalVelocity = kKnockMaxFall;
            Sound::Play(0, kKnockSound, &f->cameraPosition.x);
            const fx32 aim = slot_call<slot::OnAimedAtWithEgg>(f);
            dPa_c::Spawn(kKnockEffectA, f->position.x, f->position.y + aim, f->position.z);
            dPa_c::Spawn(kKnockEffectB, f->position.x, f->position.y + aim, f->position.z);
            f->UpdateEffects();
            dCc_c::ClearHits(&f->cylinder);
            return 1;
        }
        // A player in a protected state is neither burned nor stops the fireball.
        if (hitter && hitter->profileId == kPlayer && static_cast<Player*>(hitter)->StartBurning()) {
            f->Burst();
            if (f->fireKind == 4) Sound::PlayBank3(kBurstSound, &f->cameraPosition.x);
            f->MarkForDestruction();
            return 1;
        }
    }

    f->UpdateBgCheck(&f->checker, 0);
    if (ApproachLinear(&f->horzSpeed, f->cruiseSpeed, kCruiseStep))
        StepAngleToward(&f->motionAngle[1], u16(f->targetYaw), kYawStep);

    const u16 pitch = f->motionAngle[0], yaw = f->motionAngle[1];
    f->velocity.y = -mul(sin_of(pitch), f->horzSpeed);
    const fx32 h = mul(cos_of(pitch), f->horzSpeed);
    f->velocity.x = mul(sin_of(yaw), h);
    f->velocity.z = mul(cos_of(yaw), h);
    f->position.x += f->velocity.x;
    f->position.y += f->velocity.y;
    f->position.z += f->velocity.z;
    dCc_c::ClearHits(&f->cylinder);
    dCc_c::Register(&f->cylinder);

    f->travelled += f->horzSpeed;
    const bool wall = (f->checker.sphere.query & kWallBit) != 0;
    const bool burning_floor = f->checker.IsOnGround() && f->checker.sphere.floor.clps.GetFlag20();
    if (f->travelled > f->range || wall || burning_floor) {
        if (f->fireKind == 0) f->DropReward();
        if (f->fireKind == 4 && !wall) f->DropCoin();
        f->Burst();
        if (f->fireKind == 4) Sound::PlayBank3(kBurstSound, &f->cameraPosition.x);
        f->MarkForDestruction();
        return 1;
    }
    f->frames = u16(f->frames + 1);
    f->UpdateEffects();
    return 1;
}

void Fireball::Burst() {
    const Vec3 at{mirrorX ? -position.x : position.x, position.y + kBurstAbove, position.z};
    SpawnDustBurst(&at);
}

void Fireball::UpdateEffects() {
    const DataTable<const fx32> heights = data_table<const fx32>("fireball.effect_heights");
    const DataTable<const u16> trail = data_table<const u16>("fireball.trail_effects");
    const DataTable<const u16> emitter = data_table<const u16>("fireball.emitter_effects");
    const u32 kind = fireKind & 7;
    const fx32 x = mirrorX ? -position.x : position.x;
    const fx32 y = position.y + (kind < heights.count ? heights[kind] : 0);
    if (kind < trail.count) fxHandleA = SpawnParticles(fxHandleA, trail[kind], x, y, position.z, nullptr);
    if (kind < emitter.count)
        fxHandleB = dPa_c::SpawnOrMove(fxHandleB, emitter[kind], x, y, position.z, nullptr, nullptr);
    Mtx43::LoadTranslation(&shadowMatrix, x >> 3, position.y >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, 0x28000, 0x64000, 15);
}

void Fireball::DropCoin() {
    if (roll() >= 4) return;
    static Vec3 at;
    at = position;
    Actor::Spawn(kCoin, 0, &at, nullptr, area, kNoSlot);
}

void Fireball::DropReward() {
    const bool won = roll() < 4;
    if (!won && FindNearestActorOfKind(this, kFireballProfile)) return;
    Player* p = ClosestPlayer();
    dActor_c* villain = dActor_c::FindWithActorId(kVillain, nullptr);
    if (p && p->param == 3 && villain && villain_cap_byte(villain) && *villain_cap_byte(villain) == 0) {
        // Only the caps whose unlock bit is set are candidates; with none there is no cap.
        int caps[3], count = 0;
        for (int c = 0; c < 3; ++c)
            if (SaveData::IsUnlockBitSet(c)) caps[count++] = c;
        if (count) {
            const int cap = caps[(RandomStep(&game_random_word()) >> 16) % u32(count)];
            static Vec3 at;
            at = position;
            if (Actor::Spawn(kCap, u32(cap) * 256 + 11, &at, rotation, area, kNoSlot)) {
                *villain_cap_byte(villain) = 1;
                return;
            }
        }
    }
    if (won) {
        static Vec3 at;
        at = position;
        Actor::Spawn(kCoin, 0, &at, nullptr, area, kNoSlot);
    }
}

