// The dinosaur egg (DinnetEgg, actor 9 "DINNET_EGG"): the egg the dinosaur
// character lays from a swallowed enemy, carries in a trailing line behind
// itself and throws. A thrown egg homes in on up to five targets one after
// another, rewarding each hit, hurts players it touches, breaks on a few kinds
// of actor, on a wall or a ceiling, when it stops moving, and after its fifth
// reward.
//
// Parameter word: bits 0-1 the mode (also the state row it starts in), bit 4
// the special egg (no gravity in flight, straight at its target's aim point,
// any targetable actor within 2000.0), bits 6-9 the coins of each hit, bit 10
// one blue coin at each hit (and the egg holds the shared enemy files), bit 11
// a tracked-object entry. The egg keeps the word shifted down by 4 as its
// content byte (bit 7 then: a silver star when it breaks).
//
// Start: the factory (the hosting row's, 1068 bytes), the owner set by the
// player that laid it, InitResources. Stop: CleanupResources gives back the
// files. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "hosting/units/unit_states.h"
#include "src/framework/runtime_spawn_row.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kDinnetEggId = 9;
inline constexpr u32 kDinnetEggFactorySize = 1068;
inline constexpr u8 kEggTargets = 5, kEggStuckFrames = 15;

enum EggRow : u32 { kEggCarried = 0, kEggThrown = 1, kEggHeldInPlace = 2, kEggDropped = 3 };

// The egg's state rows.
inline constexpr u32 kDinnetEggStateRows = 4;

struct DinnetEgg : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    P32<Player> owner;
    Vec3 lastPos;
    Vec3 smoothPos;
    u16 aimRot[3];
    u16 curRot[3];
    u32 stateIndex;
    fx32 trailOffset;
    u32 hitTargets[kEggTargets];
    u32 target;
    u8 mode;
    u8 hops;
    u8 wobbling;
    u8 stuckTimer;
    u8 followDelay;
    u8 stage;
    u8 rewarded[kEggTargets];
    u8 slotIndex;
    u8 variantBits;
    u8 broken;       // host bookkeeping: the break ran (it runs once)
    u8 filesHeld;    // host bookkeeping: bit 0 model, 1 shadow, 2 idle, 3 flight, 4 the shared enemy files
    u32 emitterHandle;
    u32 soundHandle;

    bool Special() const { return (param & 0x10) != 0; }

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The rows' routines.
    void EnterCarried();
    void Trail();
    void EnterThrown();
    void FlyNormal();
    void FlySpecial();
    void EnterHeldInPlace();
    void Wobble();
    void EnterDropped();
    void TickDropped();

    // Picks the nearest new target within the limit; true when one was taken.
    bool FindTarget(fx32 limit);
    // The cylinder's hitter of this frame; true when the frame ends.
    bool CheckHit();
    // The stuck test; true when the egg broke.
    bool StuckTest();
    void GiveHitReward();
    void FeedTarget();
    void TiltToGround();
    void UpdateMatrix();
    void UpdateShadow();
    void Break();
};
static_assert(sizeof(DinnetEgg) <= kDinnetEggFactorySize);

// The egg's files of the game data: the model and the shadow of the normal
// and the special egg, and its idle and flight texture animations (each null
// when the game data has none).
struct SharedFilePtr;
struct EggFiles {
    SharedFilePtr* model[2];
    SharedFilePtr* shadow[2];
    SharedFilePtr* idleAnim;
    SharedFilePtr* flightAnim;
};
EggFiles egg_files();

// The four rows (eight halves, enter then tick by row) are the module's copy
// in the image and the cartridge's own routine word of each half (keys
// egg.states and egg.state_words); a build whose tables give none runs the
// class from host rows.
// Proves and seats the eight halves once: an adjustment word other than 0,
// or a routine word that is neither the host routine nor the cartridge's
// address, stops the program with its FATAL line; a half already holding the
// host routine is left as is. Binds the host rows without image rows.
void dinnet_egg_state_seat(StateTable<ActorState>& table);
inline constexpr char kDinnetEggStateTable[] = "DinnetEgg";
using DinnetEggStates = States<ByIndex<&DinnetEgg::stateIndex>, ActorState, kDinnetEggStateRows, kDinnetEggStateTable,
                               SeatWith<&dinnet_egg_state_seat>>;
// The check of one half's adjustment word (any but 0 stops the program with
// its FATAL line; src/actors/common/dinnet_egg_check.cpp).
void dinnet_egg_adjustment_check(const StateMemberFn& half, u32 index);

// The model the actor probe reports.
Model* model_member(DinnetEgg* self);
// Slot 9: the actor probe, then the egg's Render (with VORNAX_EGG_TRIS, a line
// of the triangles each render submitted).
s32 dinnet_egg_probed_render(void* self);
inline constexpr char kDinnetEggProbe[] = "DINNET_EGG";
struct DinnetEgg_row : RuntimeSpawnRow<kDinnetEggId> {
    using cls = DinnetEgg;
    static constexpr UnitId ids[] = {{kDinnetEggId, "DINNET_EGG", true}};
    static constexpr u32 size = kDinnetEggFactorySize;
    using base = EnemyRoot;
    using members = Members<&DinnetEgg::cylinder, &DinnetEgg::checker, &DinnetEgg::model, &DinnetEgg::shadow>;
    using states = DinnetEggStates;
    using own = OwnSlots<RuntimeSpawnTraps, Own<slot::InitResources, &DinnetEgg::InitResources>,
                         Own<slot::CleanupResources, &DinnetEgg::CleanupResources>,
                         OwnWord<slot::Behavior, &spawn_probed_behavior<kDinnetEggProbe, &DinnetEgg::Behavior>>,
                         OwnWord<slot::Render, &dinnet_egg_probed_render>>;
};
