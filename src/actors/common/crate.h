// The crate (Crate, actor 194 "CRATE"): the wooden crate a player can stand on,
// pick up, carry, set down and throw. It slides on slopes, sinks into soft
// ground, burns when fire touches it and breaks, giving three coins once in
// its life, when thrown hard against a wall, dropped from too high, crushed,
// attacked or pounded; a broken crate comes back at its home once no player is
// near. It is a solid actor: its own mesh lets players stand on it.
//
// Start: the factory (the hosting row's) and InitResources (actor 194 only).
// Stop: CleanupResources takes the mesh out of the world and gives back its
// files. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileCrate = 194;

// The seven states, by row of the state table.
enum CrateState : s32 { kCrateRest, kCrateHeld, kCrateThrown, kCrateSetDown, kCrateHop, kCrateCarried, kCrateGone };
inline constexpr s32 kCrateStates = 7;
inline constexpr u8 kCrateCoins = 3;
inline constexpr fx32 kCrateBreakSpeed = 0x14000;     // 20.0: a wall touched faster breaks it
inline constexpr fx32 kCrateRespawnDistance = 0x7D0000;  // 2000.0

struct Crate : dBgActor_c {
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    dCcAcPos_c body;
    dCcAcPos_c top;
    dBgCh_Actr checker;
    Vec3 home;
    u16 homeRotation[3];
    u16 pad0;
    Vec3 floorNormal;
    Vec3 holdOffset;
    s32 stateIndex;
    P32<Player> holder;
    P32<Player> thrower;
    fx32 floorY;
    fx32 sinkTarget;
    fx32 sinkDepth;
    u32 handles[3];
    u8 wallCooldown;
    u8 burnTimer;
    u8 coinsGiven;
    u8 bounces;
    u8 filesHeld;    // host bookkeeping: bit 0 the model, bit 1 the collision file
    u8 wasOnGround;  // host bookkeeping: the ground contact before this frame's check
    u8 pad1[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnDinnetTryEat(Player* eater);
    s32 OnTurnIntoEgg(Player* eater);
    s32 OnGroundPounded(Player* pounder);
    s32 Break();

    // The rows' enter routines, by row.
    void EnterRow(s32 state);
    void Reset();
    void GiveCoins();
    void HitReactions();
    void WallHandling();
    // On ground: sinking, resting or sliding; true when the crate is on ground.
    bool SlideOnGround(fx32 fall);
    bool OverWater() const;
    bool Crushed();
    void PlaceCylinders();
    void UpdateMatrices();
    void UpdateShadow();
    void MeshOut();
    void MeshNearPlayers();

    // The rows' ticks.
    void TickRest();
    void TickHeld();
    void TickFlight();
    void TickHop();
    void TickCarried();
    void TickRespawn();
};

// The crate's file record: the module's model and collision files (1112 and
// 1113) and the game data's collision-attribute table; null when the table is
// missing or runs past its data (the crate is then not built).
const BgActorFiles* crate_files();

// Proves and seats the fourteen cells once ("FATAL: Crate state %u: ..." on a
// cell that is not the cartridge's, and abort), or binds the host rows. The
// rows are the module's copy in the image and the cartridge's own word of each
// cell, enter then tick by row (keys crate.states and crate.state_words); a
// build whose tables give none runs the class from host rows.
void crate_state_seat(StateTable<ActorState>& table);
inline constexpr char kCrateStateTable[] = "Crate";


// The C entries the hosting row seats.
Model* model_member(Crate* self);

struct Crate_row : UnitRow {
    using cls = Crate;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCrate, "CRATE", true}};
    using base = BgActorRoot;
    using members = Members<&Crate::shadow, &Crate::body, &Crate::top, &Crate::checker>;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    using states = States<ByIndex<&Crate::stateIndex>, ActorState, kCrateStates, kCrateStateTable,
                          SeatWith<&crate_state_seat>>;
    using own =
        OwnSlots<MainSlots<Crate>, Own<slot::Render, &Crate::Render>,
                 Own<slot::OnDinnetTryEat, &Crate::OnDinnetTryEat>, Own<slot::OnTurnIntoEgg, &Crate::OnTurnIntoEgg>,
                 Own<slot::OnGroundPounded, &Crate::OnGroundPounded>, Own<slot::BgActorSlot31, &Crate::Break>>;
};
