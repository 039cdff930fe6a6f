// What a defeated enemy or a collected object gives: the reward above the
// player, the coin counters with the hundred-coin star, the level part's flag
// bits that keep a defeated object from coming back, and the giant-character
// probe of the collision actors.
#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/stage/stage_services.h"

namespace {

constexpr u16 kPowerStar = 178;
constexpr int kHundredCoinEvent = 31;

// The current level part's 64 bytes of flags; null outside a level part.
u32* level_part_flags() {
    const s8 part = GetLevelPart(game_current_level());
    if (part < 0 || part > 2) return nullptr;
    u32* table = defeated_object_table();
    return table ? table + 16 * part : nullptr;
}

void hundred_coin_check(int player_no, s32 coins) {
    if (TestGlobalFlagBit(kHundredCoinEvent)) return;
    if (GetCourseOfLevel(game_current_level()) > 14) return;
    auto* player = static_cast<dActor_c*>(game_player_actor(player_no));
    if (!player || coins < 100) return;
    const Vec3 at{player->position.x, player->position.y + 0x12C000, player->position.z};
    fBase_c* star = Actor::Spawn(kPowerStar, 32, &at, nullptr, player->area, 0xFFFF);
    if (!star) return;
    SetEventBit(kHundredCoinEvent);
    SlotTable12::TakeForStar(static_cast<dActor_c*>(star));
}

}  // namespace

void AddPlayerCoins(int player_no, s32 n) {
    if (player_no < 0 || player_no >= kCoinPlayers) return;
    s32* counter = player_coin_count(player_no);
    if (!counter) return;
    s32 sum = s32(u16(*counter)) + n;
    sum = sum >= 256 ? 255 : sum < 0 ? 0 : sum;
    *counter = sum;
    hundred_coin_check(player_no, sum);
}

void LevelPart_SetFlagBit(s32 n) {
    if (n < 0 || n >= kSpawnSlotBits) return;
    if (u32* flags = level_part_flags()) flags[n >> 5] |= 1u << (n & 31);
}
void LevelPart_ClearFlagBit(s32 n) {
    if (n < 0 || n >= kSpawnSlotBits) return;
    if (u32* flags = level_part_flags()) flags[n >> 5] &= ~(1u << (n & 31));
}
void Actor_SetLevelFlagBit(dActor_c* actor) { LevelPart_SetFlagBit(actor->spawnSlot); }
void Actor_ClearLevelFlagBit(dActor_c* actor) { LevelPart_ClearFlagBit(actor->spawnSlot); }

void dActor_c::DestroyForLevelPart(dActor_c* actor) {
    Actor_SetLevelFlagBit(actor);
    actor->MarkForDestruction();
}

void dActor_c::SpawnRewardAbove(dActor_c* actor, Player* player, s32 count, u32 kind) {
    if (!player || count == 0 || kind >= 3) return;
    const DataTable<const u16> values = data_table<const u16>("enemy.reward_values");
    const DataTable<const u16> ids = data_table<const u16>("enemy.reward_actors");
    if (!values || !ids || kind >= values.count || kind >= ids.count) {
        std::fprintf(stderr, "[enemy] the reward tables have no kind %u: no reward\n", kind);
        return;
    }
    Sound::PlayBank3(player->mInWater ? 18 : 17, &actor->cameraPosition.x);
    const s32 coins = count * s32(values[kind]);
    AddPlayerCoins(player->mPlayerNo, coins);
    player->Heal(coins * 256);
    const Vec3 at{player->position.x, player->position.y + 0x96000, player->position.z};
    if (fBase_c* reward = Actor::Spawn(ids[kind], 8, &at, nullptr, player->area, 0xFFFF))
        reward_actor_link_player(static_cast<dActor_c*>(reward), player);
}

// A reward coin (kind 8) hovers over the player it was given to; an actor of
// another class has no such link.
void reward_actor_link_player(dActor_c* reward, Player* player) {
    if (!reward) return;
    const u16 id = reward->profileId;
    if (id == kProfileYellowCoin || id == kProfileRedCoinActor || id == kProfileBlueCoinActor)
        static_cast<Coin*>(reward)->followTarget = player;
}

// The giant character's test is the collision actor's tumble: the three spin
// words and the pivot come as the probe's four arguments.
s32 dBgActor_c_GiantHitTest(dBgActor_c* actor, void* dx, void* dy, void* dz, void* pivot) {
    return s32(dBgActor_c::TumbleAfterMegaHit(actor, s16(uintptr_t(dx)), s16(uintptr_t(dy)), s16(uintptr_t(dz)),
                                               fx32(uintptr_t(pivot))));
}
// The tumble's early-out: only an actor the giant has hit goes past it.
bool dBgActor_c_CollisionLive(const dBgActor_c* actor) { return actor->tumble != 0; }

s32 megachar_probe(dBgActor_c* actor, void* a, void* b, void* c, void* d) {
    static const bool on = switch_present("VORNAX_MEGACHAR_PROBE");
    static long calls = 0, past = 0;
    bool passed = false;
    if (on) {
        ++calls;
        passed = dBgActor_c_CollisionLive(actor);
        if (passed) ++past;
    }
    const s32 r = dBgActor_c_GiantHitTest(actor, a, b, c, d);
    // The second count reports on the call that reached a multiple of 60, not
    // on every call while it stands there.
    if (on && (calls % 600 == 0 || (passed && past % 60 == 0)))
        std::fprintf(stderr, "[megachar] %ld calls, %ld past the early-out\n", calls, past);
    return r;
}
