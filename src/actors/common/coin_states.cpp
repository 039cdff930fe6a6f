// The coin's state rows: the shared step, the wall reflection and the bounce,
// the nine rows' routines, and the image's table with its start-up check and
// the dispatch through it.
#include <cstdio>
#include <cstdlib>

#include "src/actors/common/coin.h"

#include "hosting/romdata/game_data.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/brick_block.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

// Speeds, distances and factors here are fixed point with 12 fraction bits: 4096 is 1.0 and
// kMaxSlide, 0x1C000, is 28.0.
constexpr fx32 kOne = 4096;
constexpr fx32 kSinkGravity = -0x800, kSinkTerminal = -0x5000;
constexpr fx32 kMaxSlide = 0x1C000, kSlopeFall = -0x8000, kSlowdown = 0xC00;
constexpr fx32 kFleeSpeed = 0x13000, kFleeRise = 0x23000, kFleeRange = 0x4B0000;
constexpr fx32 kRollRange = 0x4B0000, kRollRangeLevel11 = 0x258000, kRollMin = 0x14000, kRollMax = 0x28000;
constexpr fx32 kRollRise = 0x14000, kRollHop = 0x19000, kFollowAbove = 0xC8000;
// One step below 150.0 (0x96000), so the test with > takes a brick only when it is nearer than
// 150.0.
constexpr fx32 kBrickRange = 0x95FFF;
constexpr u16 kProfilePuzzleManager = 79, kProfileBrick = 15, kProfileBlueSwitch = 10;
constexpr u16 kFleeLifetime = 300, kRollLifetime = 450, kBlueDefault = 250, kLandedUnlimited = 0xF000;
constexpr u16 kLandedLifetime = 15;
constexpr u8 kFollowEnd = 64;
constexpr u32 kSplashSound = 226, kBounceSound = 82, kSplashEffect = 221;
constexpr u32 kWaterFloor = 1;  // the floor attribute's flag 0x20
constexpr u32 kCheckerStep = 0x4;  // checker flag bit 2
constexpr u32 kCylinderOff = 1;

// The cartridge's routines of the nine rows.
constexpr u32 kRowAddress[kCoinStateRows] = {0x020B2150, 0x020B20B4, 0x020B1CC0, 0x020B1BFC, 0x020B2070,
                                             0x020B1AD4, 0x020B1CC0, 0x020B20B4, 0x020B1A60};

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }

bool on_water_floor(const Coin* c) { return c->checker.sphere.floor.clps.GetFlag20() == kWaterFloor; }
bool landed(const Coin* c) { return c->checker.state & kActrLanded; }

void come_to_rest(Coin* c) {
    c->velocity.y = 0;
    c->horzSpeed = 0;
    c->gravity = 0;
    c->kind = kCoinRest;
}

// Counts the collect delay and the lifetime down; true when the coin went.
bool count_down(Coin* c) {
    if (c->collectDelay) --c->collectDelay;
    if (s16(c->lifetime) > 0) --c->lifetime;  // 0xFFFF (unlimited) never counts
    // The test follows the decrement, so a lifetime of 15 ends the coin on the 14th call. Zero,
    // and values with the top bit set, stand still.
    if (c->lifetime == 1) {
        c->MarkForDestruction();
        return true;
    }
    return false;
}

// Wraps a member routine in a plain function taking the coin as void*, so that a row can hold its
// address as one word.
template <s32 (Coin::*F)()> s32 body(void* self) { return (static_cast<Coin*>(self)->*F)(); }
// Indexed by kind. Kinds 2 and 6 share StateBounce and kinds 1 and 7 share StateWait, the same
// pairs that repeat in kRowAddress, so both tables must keep the same order.
constexpr StateEntry* kRowBody[kCoinStateRows] = {
    &body<&Coin::StateFall>,   &body<&Coin::StateWait>, &body<&Coin::StateBounce>,
    &body<&Coin::StateFlee>,   &body<&Coin::StateRest>, &body<&Coin::StateRoll>,
    &body<&Coin::StateBounce>, &body<&Coin::StateWait>, &body<&Coin::StateFollow>,
};
u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

bool g_rows_mounted;
// The rows a build without the game's rows runs from: the host bodies at once.
StateMemberFn g_host_rows[kCoinStateRows];

}  // namespace

StateMemberFn* image_coin_state_rows() {
    // All nine rows (the key's least size).
    if (StateMemberFn* rows = data_binding<StateMemberFn>("coin.state_rows")) return rows;
    // An empty first row means the host rows are not filled yet; later calls return them as they
    // stand.
    if (!g_host_rows[0].function)
        for (u32 i = 0; i < kCoinStateRows; ++i) g_host_rows[i] = {word_of(kRowBody[i]), 0};
    return g_host_rows;
}

u32 coin_state_row_address(u32 row) { return row < kCoinStateRows ? kRowAddress[row] : 0; }

void port_coin_state_seat() {
    if (g_rows_mounted) return;
    StateMemberFn* rows = image_coin_state_rows();
    for (u32 i = 0; i < kCoinStateRows; ++i) {
        StateMemberFn& r = rows[i];
        const u32 target = word_of(kRowBody[i]);
        // A row may hold the cartridge address or already the host body, as the host's own rows
        // do. Anything else, or a nonzero adjustment, stops the program before a coin can run
        // through a wrong word.
        if (r.adjustment == 0 && (r.function == target || r.function == kRowAddress[i])) {
            r.function = target;
            r.adjustment = 0;
            continue;
        }
        std::fprintf(stderr, "FATAL: coin state %d: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n",
                     int(i), r.function, kRowAddress[i]);
        std::fflush(stderr);
        std::abort();
    }
    g_rows_mounted = true;
}

void coin_state_table_seat(StateTable<StateMemberFn>& table) {
    port_coin_state_seat();
    // Binding comes after the check, so the table gets rows that already point at host bodies. A
    // table that has rows keeps them.
    if (!table.rows) state_table_bind(table, image_coin_state_rows());
}

// ---- The shared step ----

bool Coin::StepCommon() {
    if (count_down(this)) return false;
    Move(nullptr);
    if (Vec3::Len(&velocity) > checker.radius)
        dBgCh_Actr::Check(&checker);
    else
        dBgCh_Actr_CheckCarrySphere(&checker);
    // The test on velocity.y keeps a coin that is still rising from splashing. One that sinks
    // loses its horizontal speed and falls on with gravity -0.5 and a terminal speed of -5.0.
    if (checker.IsOnGround() && on_water_floor(this) && velocity.y <= 0) {
        Sound::PlayBank3(kSplashSound, &cameraPosition.x);
        dPa_c::Spawn(kSplashEffect, position.x, position.y, position.z);
        horzSpeed = 0;
        gravity = kSinkGravity;
        terminalVelocity = kSinkTerminal;
        checker.flags &= ~kCheckerStep;
    }
    return true;
}

void Coin::ReflectOffWall() {
    if (!checker.HasContactFlag8()) return;
    const Vec3& n = checker.sphere.wall.normal;
    motionAngle[1] = dActor_c::ReflectAngle(n.x, n.z, motionAngle[1]);
}

// The share of vertical speed kept: 4096 for 0, 2730 for 1, and 1365 for 2 and above.
s32 Coin::BounceFactor(u32 n) { return n < 3 ? s32((3 - n) * 4096 / 3) : 0x555; }

void Coin::Bounce() {
    // The count has three bits in coinFlags, so it wraps from 7 to 0.
    const u32 n = (BounceCount() + 1) & 7;
    SetBounceCount(n);
    Sound::PlayBank3(kBounceSound, &cameraPosition.x);
    horzSpeed /= 2;
    // The sign flips and the factor shrinks the speed: a first bounce at -24576 (-6.0) gives 24576
    // * 2730 / 4096 = 16380 upward. The product is taken in 64 bits so it cannot overflow.
    velocity.y = fx32(-(s64(velocity.y) * BounceFactor(n)) / 4096);
}

// ---- The rows ----

s32 Coin::StateFall() {
    if (!StepCommon()) return 1;
    if (checker.HasContactFlag8()) horzSpeed = 0;
    if (checker.IsOnGround()) {
        velocity.y = 0;
        gravity = 0;
        kind = kCoinRest;
    }
    return 1;
}

void Coin::CheckHiddenInBrick() {
    // Set before the search, so the bricks are searched once per coin even when none is near. The
    // first brick in range takes the coin as its contents.
    brickChecked = 1;
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileBrick, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileBrick, a)) {
        if (Vec3::Dist(&a->position, &position) > kBrickRange) continue;
        static_cast<daObjBlockL_c*>(a)->contents = this;
        inBrick = 1;
        return;
    }
}

s32 Coin::StateWait() {
    if (colour == 1 && !brickChecked) CheckHiddenInBrick();
    if (coinFlags & kCoinVisible) return 1;
    // The range test comes first and keeps kCoinNoGroup (0xFF) and other large groups away from
    // the flag lookup.
    if (group > 31 || !TestGlobalFlagBit(group)) return 1;
    coinFlags |= kCoinVisible;
    cylinder.kind &= ~kCylinderOff;
    kind = kCoinRest;
    dActor_c* sw = dActor_c::FindWithActorId(kProfileBlueSwitch, nullptr);
    // The coin takes over the frames the switch has left, and StateRest counts them down; without
    // a switch it gets 250.
    lifetime = sw ? blue_coin_switch_frames_left(sw) : kBlueDefault;
    return 1;
}

s32 Coin::StateBounce() {
    if (!StepCommon()) return 1;
    ReflectOffWall();
    if (linkId) {
        dActor_c* m = dActor_c::FindWithUniqueId(linkId);
        // The linked puzzle manager's height acts as a floor: a coin at or below it is lifted to
        // that height and bounces, and the ordinary ground handling is skipped.
        if (m && m->profileId == kProfilePuzzleManager && m->position.y >= position.y) {
            position.y = m->position.y;
            Bounce();
            // Ends the bouncing once the rebound is weaker than gravity's pull: with gravity
            // -0x4000, any rebound below 0x4000 rests.
            if (velocity.y < -gravity) come_to_rest(this);
            return 1;
        }
    }
    if (!checker.IsOnGround()) return 1;
    const u32 type = checker.sphere.floor.clps.GetField12();
    const Vec3 n = checker.sphere.floor.normal;
    const bool solid = !on_water_floor(this);
    const bool just_landed = landed(this);
    if (just_landed && solid) {
        // An unlimited coin gets a short life at its first solid landing: 0xFFFF becomes 15.
        if (lifetime > kLandedUnlimited) lifetime = kLandedLifetime;
        Bounce();
    }
    if (n.x || n.z) {
        // Eight factors, one per ground type (the key's least size).
        const fx32* push = data_binding<const fx32>("coin.slope_push");
        const fx32 f = push ? push[type & 7] : 0;
        // The factor is a plain multiplier, as no shift by 12 follows; the normal's horizontal
        // part pushes the coin downhill.
        velocity.x += fx32(s64(f) * n.x);
        velocity.z += fx32(s64(f) * n.z);
        horzSpeed = Vec3::HorzLen(&velocity);
        // The cap uses the old heading, since motionAngle is updated only below; a coin over 28.0
        // therefore does not turn with the slope in that frame.
        if (horzSpeed > kMaxSlide) {
            horzSpeed = kMaxSlide;
            velocity.x = mul(kMaxSlide, sin_of(motionAngle[1]));
            velocity.z = mul(kMaxSlide, cos_of(motionAngle[1]));
        }
        motionAngle[1] = u16(cstd::atan2(velocity.x, velocity.z));
    }
    if (!just_landed && solid) {
        // Solves for the vertical speed that follows the floor's plane, then adds 8.0 downward to
        // hold the coin on it. With n.x 0x800, n.z 0, n.y 3547 and velocity.x 0x2000, the slope
        // part is 4729 and the result -37497. The test on n.y avoids a division by zero.
        if (n.y) velocity.y = kSlopeFall - fx32((s64(mul(n.x, velocity.x)) + mul(n.z, velocity.z)) * kOne / n.y);
        if (type == 1 || type == 2) {
            come_to_rest(this);
        } else {
            // Keeps three quarters of the speed a frame: on a flat floor 8192 goes to 6144, 4608,
            // then 3456, which is below 1.0 and rests.
            horzSpeed = mul(horzSpeed, kSlowdown);
            if (horzSpeed < kOne) come_to_rest(this);
        }
    }
    return 1;
}

s32 Coin::StateFlee() {
    if (!StepCommon()) return 1;
    ReflectOffWall();
    // Speed and direction change only at a landing on solid ground; in the air the coin just moves
    // and reflects off walls.
    if (!landed(this) || on_water_floor(this)) return 1;
    Sound::PlayBank3(kBounceSound, &cameraPosition.x);
    // Standing still marks the first hop, which starts the 300-frame lifetime; later landings only
    // cap the speed at 19.0.
    if (horzSpeed == 0) {
        lifetime = kFleeLifetime;
        horzSpeed = kFleeSpeed;
    } else if (horzSpeed > kFleeSpeed) {
        horzSpeed = kFleeSpeed;
    }
    velocity.y = kFleeRise;
    Player* closest = ClosestPlayer();
    const ClosestPlayerCache& cache = closest_player_cache();
    if (closest && cache.closestDist < kFleeRange) {
        // Half a turn is added to face away from a player nearer than 1200.0; the cast to u16
        // wraps it, so 0xC000 becomes 0x4000.
        motionAngle[1] = u16(Vec3_HorzAngle(&position, &closest->position) + 0x8000);
    } else if (Player* far = cache.farthest.get()) {
        motionAngle[1] = u16(Vec3_HorzAngle(&position, &far->position));
    }
    return 1;
}

s32 Coin::StateRest() {
    count_down(this);
    return 1;
}

s32 Coin::StateRoll() {
    const bool level11 = game_current_level() == 11;
    // A bounce count of 0 means not started: the coin neither moves nor ages until a player is
    // near. This row does not call Bounce, so the 1 set below stays as the started mark.
    if (BounceCount() == 0) {
        Player* p = ClosestPlayer();
        if (!p || closest_player_cache().closestDist >= (level11 ? kRollRangeLevel11 : kRollRange)) return 1;
        // Matches the player's speed within 20.0 to 40.0; level 11 doubles the result, giving 40.0
        // to 80.0.
        fx32 speed = p->horzSpeed < kRollMin ? kRollMin : p->horzSpeed > kRollMax ? kRollMax : p->horzSpeed;
        if (level11) speed *= 2;
        horzSpeed = speed;
        SetBounceCount(1);
        velocity.y = kRollRise;
        checker.SetFlag80();
        lifetime = kRollLifetime;
    }
    // Runs before StepCommon, so it reads the landing found by the previous frame's check and the
    // hop takes effect in this frame's move.
    if (landed(this) && !on_water_floor(this)) {
        Sound::PlayBank3(kBounceSound, &cameraPosition.x);
        velocity.y = kRollHop;
    }
    if (!StepCommon()) return 1;
    ReflectOffWall();
    return 1;
}

s32 Coin::StateFollow() {
    // Here lifetime counts up, unlike in the other rows: starting from 0, the coin goes on the
    // 65th frame.
    ++lifetime;
    // Without a target the coin keeps its last position and still times out.
    if (dActor_c* t = followTarget.get()) {
        position = t->position;
        position.y += kFollowAbove;
    }
    if (lifetime > kFollowEnd) {
        MarkForDestruction();
        lifetime = 0;
    }
    return 1;
}
