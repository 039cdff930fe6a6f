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

constexpr fx32 kOne = 4096;
constexpr fx32 kSinkGravity = -0x800, kSinkTerminal = -0x5000;
constexpr fx32 kMaxSlide = 0x1C000, kSlopeFall = -0x8000, kSlowdown = 0xC00;
constexpr fx32 kFleeSpeed = 0x13000, kFleeRise = 0x23000, kFleeRange = 0x4B0000;
constexpr fx32 kRollRange = 0x4B0000, kRollRangeLevel11 = 0x258000, kRollMin = 0x14000, kRollMax = 0x28000;
constexpr fx32 kRollRise = 0x14000, kRollHop = 0x19000, kFollowAbove = 0xC8000;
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
    if (c->lifetime == 1) {
        c->MarkForDestruction();
        return true;
    }
    return false;
}

template <s32 (*F)(Coin*)> s32 body(void* self) { return F(static_cast<Coin*>(self)); }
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
    if (!table.rows) state_table_bind(table, image_coin_state_rows());
}

// ---- The shared step ----

bool Coin::StepCommon(Coin* c) {
    if (count_down(c)) return false;
    c->Move(nullptr);
    if (Vec3::Len(&c->velocity) > c->checker.radius)
        dBgCh_Actr::Check(&c->checker);
    else
        dBgCh_Actr_CheckCarrySphere(&c->checker);
    if (c->checker.IsOnGround() && on_water_floor(c) && c->velocity.y <= 0) {
        Sound::PlayBank3(kSplashSound, &c->cameraPosition.x);
        dPa_c::Spawn(kSplashEffect, c->position.x, c->position.y, c->position.z);
        c->horzSpeed = 0;
        c->gravity = kSinkGravity;
        c->terminalVelocity = kSinkTerminal;
        c->checker.flags &= ~kCheckerStep;
    }
    return true;
}

void Coin::ReflectOffWall(Coin* c) {
    if (!c->checker.HasContactFlag8()) return;
    const Vec3& n = c->checker.sphere.wall.normal;
    c->motionAngle[1] = dActor_c::ReflectAngle(n.x, n.z, c->motionAngle[1]);
}

s32 Coin::BounceFactor(u32 n) { return n < 3 ? s32((3 - n) * 4096 / 3) : 0x555; }

void Coin::Bounce(Coin* c) {
    const u32 n = (c->BounceCount() + 1) & 7;
    c->SetBounceCount(n);
    Sound::PlayBank3(kBounceSound, &c->cameraPosition.x);
    c->horzSpeed /= 2;
    c->velocity.y = fx32(-(s64(c->velocity.y) * BounceFactor(n)) / 4096);
}

// ---- The rows ----

s32 Coin::StateFall(Coin* c) {
    if (!StepCommon(c)) return 1;
    if (c->checker.HasContactFlag8()) c->horzSpeed = 0;
    if (c->checker.IsOnGround()) {
        c->velocity.y = 0;
        c->gravity = 0;
        c->kind = kCoinRest;
    }
    return 1;
}

void Coin::CheckHiddenInBrick(Coin* c) {
    c->brickChecked = 1;
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileBrick, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileBrick, a)) {
        if (Vec3::Dist(&a->position, &c->position) > kBrickRange) continue;
        static_cast<daObjBlockL_c*>(a)->contents = c;
        c->inBrick = 1;
        return;
    }
}

s32 Coin::StateWait(Coin* c) {
    if (c->colour == 1 && !c->brickChecked) CheckHiddenInBrick(c);
    if (c->coinFlags & kCoinVisible) return 1;
    if (c->group > 31 || !TestGlobalFlagBit(c->group)) return 1;
    c->coinFlags |= kCoinVisible;
    c->cylinder.kind &= ~kCylinderOff;
    c->kind = kCoinRest;
    dActor_c* sw = dActor_c::FindWithActorId(kProfileBlueSwitch, nullptr);
    c->lifetime = sw ? blue_coin_switch_frames_left(sw) : kBlueDefault;
    return 1;
}

s32 Coin::StateBounce(Coin* c) {
    if (!StepCommon(c)) return 1;
    ReflectOffWall(c);
    if (c->linkId) {
        dActor_c* m = dActor_c::FindWithUniqueId(c->linkId);
        if (m && m->profileId == kProfilePuzzleManager && m->position.y >= c->position.y) {
            c->position.y = m->position.y;
            Bounce(c);
            if (c->velocity.y < -c->gravity) come_to_rest(c);
            return 1;
        }
    }
    if (!c->checker.IsOnGround()) return 1;
    const u32 type = c->checker.sphere.floor.clps.GetField12();
    const Vec3 n = c->checker.sphere.floor.normal;
    const bool solid = !on_water_floor(c);
    const bool just_landed = landed(c);
    if (just_landed && solid) {
        if (c->lifetime > kLandedUnlimited) c->lifetime = kLandedLifetime;
        Bounce(c);
    }
    if (n.x || n.z) {
        // Eight factors, one per ground type (the key's least size).
        const fx32* push = data_binding<const fx32>("coin.slope_push");
        const fx32 f = push ? push[type & 7] : 0;
        c->velocity.x += fx32(s64(f) * n.x);
        c->velocity.z += fx32(s64(f) * n.z);
        c->horzSpeed = Vec3::HorzLen(&c->velocity);
        if (c->horzSpeed > kMaxSlide) {
            c->horzSpeed = kMaxSlide;
            c->velocity.x = mul(kMaxSlide, sin_of(c->motionAngle[1]));
            c->velocity.z = mul(kMaxSlide, cos_of(c->motionAngle[1]));
        }
        c->motionAngle[1] = u16(cstd::atan2(c->velocity.x, c->velocity.z));
    }
    if (!just_landed && solid) {
        if (n.y) c->velocity.y = kSlopeFall - fx32((s64(mul(n.x, c->velocity.x)) + mul(n.z, c->velocity.z)) * kOne / n.y);
        if (type == 1 || type == 2) {
            come_to_rest(c);
        } else {
            c->horzSpeed = mul(c->horzSpeed, kSlowdown);
            if (c->horzSpeed < kOne) come_to_rest(c);
        }
    }
    return 1;
}

s32 Coin::StateFlee(Coin* c) {
    if (!StepCommon(c)) return 1;
    ReflectOffWall(c);
    if (!landed(c) || on_water_floor(c)) return 1;
    Sound::PlayBank3(kBounceSound, &c->cameraPosition.x);
    if (c->horzSpeed == 0) {
        c->lifetime = kFleeLifetime;
        c->horzSpeed = kFleeSpeed;
    } else if (c->horzSpeed > kFleeSpeed) {
        c->horzSpeed = kFleeSpeed;
    }
    c->velocity.y = kFleeRise;
    Player* closest = c->ClosestPlayer();
    const ClosestPlayerCache& cache = closest_player_cache();
    if (closest && cache.closestDist < kFleeRange) {
        c->motionAngle[1] = u16(Vec3_HorzAngle(&c->position, &closest->position) + 0x8000);
    } else if (Player* far = cache.farthest.get()) {
        c->motionAngle[1] = u16(Vec3_HorzAngle(&c->position, &far->position));
    }
    return 1;
}

s32 Coin::StateRest(Coin* c) {
    count_down(c);
    return 1;
}

s32 Coin::StateRoll(Coin* c) {
    const bool level11 = game_current_level() == 11;
    if (c->BounceCount() == 0) {
        Player* p = c->ClosestPlayer();
        if (!p || closest_player_cache().closestDist >= (level11 ? kRollRangeLevel11 : kRollRange)) return 1;
        fx32 speed = p->horzSpeed < kRollMin ? kRollMin : p->horzSpeed > kRollMax ? kRollMax : p->horzSpeed;
        if (level11) speed *= 2;
        c->horzSpeed = speed;
        c->SetBounceCount(1);
        c->velocity.y = kRollRise;
        c->checker.SetFlag80();
        c->lifetime = kRollLifetime;
    }
    if (landed(c) && !on_water_floor(c)) {
        Sound::PlayBank3(kBounceSound, &c->cameraPosition.x);
        c->velocity.y = kRollHop;
    }
    if (!StepCommon(c)) return 1;
    ReflectOffWall(c);
    return 1;
}

s32 Coin::StateFollow(Coin* c) {
    ++c->lifetime;
    if (dActor_c* t = c->followTarget.get()) {
        c->position = t->position;
        c->position.y += kFollowAbove;
    }
    if (c->lifetime > kFollowEnd) {
        c->MarkForDestruction();
        c->lifetime = 0;
    }
    return 1;
}
