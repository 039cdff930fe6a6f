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
// Speeds are fixed point with 12 fraction bits, so 2457 is about 0.6 a frame: from rest, a cruise
// speed of 10.0 takes 17 frames.
constexpr fx32 kCruiseStep = 2457, kKnockSpeed = 0xA000, kKnockRise = 0x28000, kKnockFall = -8192,
               kKnockMaxFall = -0x32000;
constexpr u32 kCylinderFlags = 0x200002, kAttackFire = 0x8000, kCylinderOff = 1, kAttacking = 0x10,
              kProtectedHit = 0x8000;
constexpr u32 kHeld = 0x40000, kGrabbed = 0x20000, kWallBit = 0x8, kBurningFloor = 0x20;
constexpr u16 kPlayer = 191, kCoin = 288, kCap = 269, kVillain = 279, kNoSlot = 0xFFFF;
constexpr u16 kYawStep = 512;
constexpr u32 kKnockSound = 9, kBurstSound = 343, kKnockEffectA = 67, kKnockEffectB = 68;

// The product is taken in 64 bits so that it cannot overflow before the shift, and the added 0x800
// rounds to the nearest 1/4096.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
u32 roll() { return (RandomStep(&game_random_word()) >> 16) % 10; }

}  // namespace

s32 Fireball::InitResources() {
    shadow.ShadowModel::InitCylinder();
    dCcAc_c::Init(&cylinder, this, kRadius, kHeight, kCylinderFlags, 0);
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    checker.SetSubFlag2();
    range = kFireballRange;
    frames = 0;
    travelled = 0;
    fxHandleA = fxHandleB = 0;
    fireKind = u8(param & 7);
    // Kinds 0 and 4 go without this mask bit; OnDinnetTryEat makes the same split and returns 0
    // for them.
    if (fireKind != 0 && fireKind != 4) cylinder.mask |= kAttackFire;
    return 1;
}

s32 Fireball::OnDinnetTryEat(Player*) { return fireKind == 0 || fireKind == 4 ? 0 : 5; }

// The held, grabbed and knocked-away states end the frame early. Otherwise hits gathered since the
// last Register are handled first, then the fireball moves, registers again and tests whether its
// flight is over.
s32 Fireball::Behavior() {
    if (actorFlags & kHeld) return 1;
    if (actorFlags & kGrabbed) {
        UpdateEffects();
        return 1;
    }
    const s32 knocked = StepKnockedAway(&checker, &shadowMatrix, 2);
    if (knocked == 1) {
        UpdateEffects();
        return 1;
    }
    if (knocked == 2) {
        Burst();
        return 1;
    }
    // Chosen anew each frame. Without a player, or for kind 3, the goal is the fireball's own
    // facing yaw.
    target = ClosestPlayer();
    if (fireKind != 3 && target)
        targetYaw = s16(Vec3_HorzAngle(&position, &target->position));
    else
        targetYaw = s16(rotation[1]);

    // Tested first, so a hit with this bit neither knocks nor burns even when other bits are set;
    // the motion below still runs.
    if (cylinder.hitFlags & kProtectedHit) {
        cylinder.kind |= kCylinderOff;
    } else if (cylinder.hitFlags) {
        dActor_c* hitter = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (hitter && (cylinder.hitFlags & kAttacking)) {
            actorFlags &= ~(1u | kEnemyDeathMark);
            // The yaw runs from the hitter to the fireball, so it flies off away from whoever
            // struck it, at 10.0 forward and 40.0 up.
            motionAngle[1] = u16(Vec3_HorzAngle(&hitter->position, &position));
            deathTimer = 30;
            spinSpeed[0] = spinSpeed[1] = spinSpeed[2] = 0;
            horzSpeed = kKnockSpeed;
            velocity.y = kKnockRise;
            deathState = 8;
            gravity = kKnockFall;
            terminalVelocity = kKnockMaxFall;
            Sound::Play(0, kKnockSound, &cameraPosition.x);
            const fx32 aim = slot_call<slot::OnAimedAtWithEgg>(this);
            dPa_c::Spawn(kKnockEffectA, position.x, position.y + aim, position.z);
            dPa_c::Spawn(kKnockEffectB, position.x, position.y + aim, position.z);
            UpdateEffects();
            // This return skips the clear further down, so the hit that was just handled has to be
            // dropped here.
            dCc_c::ClearHits(&cylinder);
            return 1;
        }
        // A player in a protected state is neither burned nor stops the fireball.
        if (hitter && hitter->profileId == kPlayer && static_cast<Player*>(hitter)->StartBurning()) {
            // A burn ends the flight without a drop; coins and caps belong to the range, wall and
            // floor endings below.
            Burst();
            if (fireKind == 4) Sound::PlayBank3(kBurstSound, &cameraPosition.x);
            MarkForDestruction();
            return 1;
        }
    }

    // Runs before the move, so the wall and floor results read further down belong to the position
    // at the start of this frame.
    UpdateBgCheck(&checker, 0);
    if (ApproachLinear(&horzSpeed, cruiseSpeed, kCruiseStep))
        StepAngleToward(&motionAngle[1], u16(targetYaw), kYawStep);

    const u16 pitch = motionAngle[0], yaw = motionAngle[1];
    // Here horzSpeed is the speed along the whole path: a positive pitch points down, and yaw
    // splits the level share. With both angles 0 and speed 10.0 the velocity is (0, 0, 10.0).
    velocity.y = -mul(sin_of(pitch), horzSpeed);
    const fx32 h = mul(cos_of(pitch), horzSpeed);
    velocity.x = mul(sin_of(yaw), h);
    velocity.z = mul(cos_of(yaw), h);
    position.x += velocity.x;
    position.y += velocity.y;
    position.z += velocity.z;
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);

    // Counts path length, climb and fall included. The range test is strict: at a steady 10.0, 150
    // frames use up 1500.0 exactly and the burst comes on the next.
    travelled += horzSpeed;
    const bool wall = (checker.sphere.query & kWallBit) != 0;
    const bool burning_floor = checker.IsOnGround() && checker.sphere.floor.clps.GetFlag20();
    if (travelled > range || wall || burning_floor) {
        if (fireKind == 0) DropReward();
        if (fireKind == 4 && !wall) DropCoin();
        Burst();
        if (fireKind == 4) Sound::PlayBank3(kBurstSound, &cameraPosition.x);
        MarkForDestruction();
        return 1;
    }
    frames = u16(frames + 1);
    UpdateEffects();
    return 1;
}

// Only shows the puff; ending the actor takes a separate call. mirrorX flips x for display and
// leaves position alone.
void Fireball::Burst() {
    const Vec3 at{mirrorX ? -position.x : position.x, position.y + kBurstAbove, position.z};
    SpawnDustBurst(&at);
}

// Each handle goes back into the next call so that a running effect can be carried along. A kind
// past a table's count gets height 0 or no effect.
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
    // A lost roll rules out the coin but not the cap: it goes on when no fireball is found. A won
    // roll tries the cap first and falls back to the coin.
    if (!won && FindNearestActorOfKind(this, kFireballProfile)) return;
    Player* p = ClosestPlayer();
    dActor_c* villain = dActor_c::FindWithActorId(kVillain, nullptr);
    if (p && p->param == 3 && villain && villain_cap_byte(villain) && *villain_cap_byte(villain) == 0) {
        // Only the caps whose unlock bit is set are candidates; with none there is no cap.
        int caps[3], count = 0;
        for (int c = 0; c < 3; ++c)
            if (SaveData::IsUnlockBitSet(c)) caps[count++] = c;
        if (count) {
            // The remainder needs a count above zero. With bits 0 and 2 set, caps holds {0, 2}; a
            // draw of 7 picks index 1, cap 2, and the parameter 2 * 256 + 11 = 523.
            const int cap = caps[(RandomStep(&game_random_word()) >> 16) % u32(count)];
            static Vec3 at;
            at = position;
            // The villain's byte is set only when the spawn succeeds, which blocks further caps
            // while it stays nonzero; a failed spawn leaves the coin possible.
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

