// src/actors/enemy: the actor bases of the game's enemies and pick-ups
// (dEnemyBase_c and dCapEnemy_c) with the game-wide counters they feed (coins,
// lives, level flag bits, the event mask) and the small routines the cap
// enemies share (enemy_routines.h). Calls the framework, collision,
// particles, sound and files beside it, reads the Player's record, and reaches
// what is not built yet (the Player's reactions, the cartridge's reward tables,
// the check variants) through src/actors/enemy/enemy_services.h.
//
// The enemy base (dEnemyBase_c): the shared machinery enemies run from their
// own Behavior: the ground check by kind with slope following, the eight
// shared death states and the defeat countdown, carrying and throwing by a
// player, hit sparks, the coin burst. It adds no slots of its own (its table
// has the 31 dActor_c slots). The dust effect helper lives with the collision
// checkers it runs (src/collision/enemy_ground_effect.cpp).
//
// Start: none. Stop: none. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"

struct dBgCh_Actr;
struct Player;
struct dCc_c;

// Actor flag bits of carrying and death (the player's carrying code sets the
// first three).
inline constexpr u32 kEnemyGrabbed = 0x20000, kEnemyHeld = 0x40000, kEnemyThrown = 0x80000,
                     kEnemyDeathMark = 0x10000000;
inline constexpr u16 kPlayerProfile = 191;

// The ground check of a kind for any actor with its checker (kinds as
// dEnemyBase_c::UpdateBgCheck below, which is this on the enemy's own
// normals): on the ground the floor normal goes to `ground_normal` and a
// walking actor is held on the slope; non-zero on a wall contact (its normal
// then goes to `wall_normal`). Either normal may be null.
u32 ActorGroundCheck(dActor_c* actor, dBgCh_Actr* checker, int kind, Vec3* ground_normal, Vec3* wall_normal);

struct dEnemyBase_c : dActor_c {
    Vec3 groundNormal;
    Vec3 wallNormal;
    s16 spinSpeed[3];
    u32 effectHandles[2];
    s16 delayCounter;  // left alone here; subclasses count with it
    u16 deathTimer;
    s16 throwTimer;
    u8 inFlight;
    u8 coinKind;   // 0 none; above 3 counts as 1
    u8 coinCount;  // the burst gives count + 1
    // The ledge probe's answer: 0, 1 at a ledge, 2 on too steep a slope (it
    // lies in what would be padding before the death state).
    u8 ledge;
    u32 deathState;  // 0 alive, 1..8 the shared death states
    // The player carrying the enemy (null when free). This host's dActor_c
    // keeps no holder word, so the enemy base carries it.
    P32<dActor_c> holder;

    // The dust effect at the ground under a point: with `snap` the point drops
    // to the floor found from 50 units above it (when there is one); it is
    // then raised by 40 units and effect 178 is started there. The point is
    // changed in place.
    static void EffectAtGround(Vec3* point, bool snap);

    // The check of a kind (0 and above 3 full, 1 stage mesh only, 2 carry and
    // sphere, 3 stage sphere); the ground normal follows the floor and a
    // walking actor is held on a slope; non-zero on a wall contact (the wall
    // normal is stored then).
    u32 UpdateBgCheck(dBgCh_Actr* checker, int kind);
    // Enters the current death state with the attacker; 0 while alive.
    s32 RunDeathState(dActor_c* attacker, u32 extra);
    // One frame of the current death state: countdown, tick, move, check.
    s32 RunStateAndMove(dBgCh_Actr* checker);
    // The countdown of death state 8: 0 not in it, 1 running, 2 finished.
    // Flag 1 gives the coin burst at the end, flag 2 destroys the enemy.
    s32 StepDefeat(dBgCh_Actr* checker, Matrix4x3* matrix, u32 flags);
    // Its twin: the end test before the countdown, no wall reflection.
    s32 StepKnockedAway(dBgCh_Actr* checker, Matrix4x3* matrix, u32 flags);
    // Carrying and throwing: 0 free, 1 grabbed, 2 held, 3 thrown and in flight.
    s32 StepHeld(dBgCh_Actr* checker);
    // The cylinder pass's reaction while in flight: 1 when sparks were spawned.
    s32 OnHitSparks(dCc_c* cylinder);
    void SpawnCoinBurst();
    // A contact record: the distance toward the attacker and the height.
    struct Contact {
        fx32 distance;
        fx32 height;
    };
    static void SpawnHitSparks(dActor_c* actor, dActor_c* attacker, const Contact* contact);

    // The knock-away start of a defeated enemy: death state 8 with its speeds,
    // `spin` (x, y, z) as the spin speeds, the sound and effects, and the
    // attacker's chain bonus.
    void KnockAway(const s16* spin, dActor_c* attacker);
    // The ledge probe (below the enemy, `depth` down from `start_height` up):
    // 1 at a ledge or on a slope steeper than `slope`, else 0; the answer is
    // kept in `ledge`. With `owner_test_off` 0, a floor of an actor's mesh
    // counts as a ledge.
    s32 ProbeLedge(const dBgCh_Actr* checker, fx32 depth, u16 slope, u32 option, u32 owner_test_off,
                   fx32 start_height);
    // Places a held enemy in its holder's hand, moved by `offset` (>> 3), and
    // gives the matrix it built (a shared scratch matrix); null when the
    // holder has no hand.
    Matrix4x3* AttachToHand(Player* holder, const Vec3* offset);
    // Effect 177 above the enemy (see SpawnEffect177).
    void SpawnEffect177AtActor(bool drop);

    // The death states' host routines (the shared tables' cells hold them).
    s32 EnterState(u32 state, dActor_c* attacker);
    s32 TickState(u32 state, dBgCh_Actr* checker);

  private:
    void MoveDefeated(Matrix4x3* matrix);
    void FinishDefeat(u32 flags);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(dEnemyBase_c, groundNormal) == sizeof(dActor_c));
static_assert(offsetof(dEnemyBase_c, effectHandles) == 0xF0);
static_assert(offsetof(dEnemyBase_c, deathState) == 0x104);
#pragma GCC diagnostic pop
static_assert(sizeof(dEnemyBase_c) == 0x10C);

// Launch and knock speeds of the death states against a player, from the
// player's entry v of the cartridge's speed table: the launch's forward speed
// v x 0.16, the knock's forward speed v x 0.08 and vertical speed 8v/100 + 32
// whole units.
fx32 enemy_launch_speed(s32 v);
fx32 enemy_knock_speed(s32 v);
fx32 enemy_knock_rise(s32 v);
// The forward speed a throw leaves with, from the holder's forward speed.
fx32 enemy_throw_speed(fx32 holder_speed);

// The shared death-state tables (enemy_death_states.cpp): death state s
// (1 to 8) runs cell s - 1 of the enter table (with the attacker) and of the
// tick table (with the checker). The machine runs from the image's tables once
// the start-up seat has proven them against the cartridge's words, else from
// the host's own.
const StateMemberFn& enemy_death_enter_pair(u32 state);
const StateMemberFn& enemy_death_tick_pair(u32 state);
// The host routine of death state s's enter or tick, and whether the build's
// sources are all there.
struct EnemyDeathStateSources;
StateEntry* enemy_death_host_entry(bool tick, u32 state);
bool enemy_death_sources_complete(const EnemyDeathStateSources* sources);

// ---- Game-wide counters and flags ----

// Adds to player n's coin counter (player numbers 0-3; others change
// nothing): 256 or more is stored as 255, below 0 as 0; then the hundred-coin
// star, once per level.
void AddPlayerCoins(int player, s32 n);
// The life counter += n, clamped to 0..100; the clamped value (the unclamped
// sum when it was negative).
s32 AddLives(s32 n);
// The current level part's 512-bit flag set: a negative bit number is ignored.
void LevelPart_SetFlagBit(s32 n);
void LevelPart_ClearFlagBit(s32 n);
// The actor's own bit (its signed spawn slot).
void Actor_SetLevelFlagBit(dActor_c* actor);
void Actor_ClearLevelFlagBit(dActor_c* actor);
// Bits 0-31 of the shared event mask (TestGlobalFlagBit reads it).
void SetEventBit(int n);
void ClearEventBit(int n);
// dActor_c::DestroyForLevelPart and dActor_c::SpawnRewardAbove are the actor
// base's (src/framework/actor.h); their bodies are here.

// The giant-character hit test of a collision actor, counted under
// VORNAX_MEGACHAR_PROBE.
struct dBgActor_c;
s32 megachar_probe(dBgActor_c* actor, void* a, void* b, void* c, void* d);
