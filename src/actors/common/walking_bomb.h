// The walking bomb (daBmb_c, actor 206 "FIZ_ZOT"): it strolls round its
// home, spots a player in front of it, hops in surprise, lights its fuse and
// chases the player; it can be picked up and thrown, swells in the last four
// frames of its fuse and explodes, hurting players and breaking what it
// touches. A bomb the level placed (kinds 0, 1, 5) comes back to its home once
// no player is near and it is out of view; one let out of a block or a cannon
// does not.
//
// Parameter word: bits 0-2 the kind (0 walker, 1 standing, 2 falling from a
// block, 3 lit runner, 4 walker without a coin, 5 waiting at home).
//
// Start: the factory (the hosting row's, 1024 bytes) and InitResources. Stop:
// CleanupResources gives back the model and the two animations. State: the
// actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileWalkingBomb = 206;
inline constexpr u32 kWalkingBombFactorySize = 1024;
inline constexpr u16 kBombFuseLit = 150;
inline constexpr u32 kBombHoldOffsets = 4;

// The movement sub-states.
enum BombMove : s32 { kBombWalk = 0, kBombTurn = 1, kBombHop = 2, kBombHeld = 3, kBombThrown = 4, kBombHidden = 5 };

struct daBmb_c : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    s32 move;  // BombMove
    Vec3 home;
    Vec3 holdOffset;
    Vec3 holdTarget;  // the entry of the holder's hold offset the offset closes on
    P32<Player> target;
    P32<dActor_c> thrower;
    s32 damage;
    fx32 scale;
    u32 fuseEffect;
    u32 fuseSound;
    u16 fuse;  // 0 unlit, else frames left (explodes at 1)
    u16 viewCone;
    u16 turnTarget;
    u16 homeYaw;
    u16 walkTimer;
    u8 kind;
    u8 carriesCoin;
    u8 explodeRequest;
    u8 visible;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, 1 the walk, 2 the hold animation

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnDinnetTryEat(Player* eater);
    s32 OnTurnIntoEgg(Player* eater);

    // What other objects call: the fuse lit at 150 frames with the closest
    // player as the target; the fuse capped at n frames (n when unlit or
    // above n); the explosion.
    void LightFuse();
    void CapFuse(u16 frames);
    void Explode();

    // The hold offset of a holder's parameter byte 2 (bounded by the table:
    // an index past it is refused with one line and entry 0 is used).
    static Vec3 HoldOffset(u32 index);

  private:
    void WalkStart();
    void TurnStart();
    void StepWalk();
    void StepTurn();
    void StepHop();
    void StepHeldMove();
    void StepThrown();
    void StepHidden();
    void RunMove();
    bool StepFuse();  // true when the bomb exploded
    void HitReactions();
    void HeldFrame(s32 held);
    void Reset();
    void UpdateMatrices();
    void SetScale(fx32 s);
    Player* SeekTarget();
};
static_assert(sizeof(daBmb_c) <= kWalkingBombFactorySize);


struct daBmb_c_row : UnitRow {
    using cls = daBmb_c;
    static constexpr auto probe_model = &daBmb_c::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileWalkingBomb, "FIZ_ZOT", true}};
    static constexpr u32 size = 1024;
    using base = EnemyRoot;
    using members = Members<&daBmb_c::cylinder, &daBmb_c::checker, &daBmb_c::model, &daBmb_c::shadow>;
    static constexpr char probe_name[] = "FIZ_ZOT";
    using own = OwnSlots<OwnSlots<MainSlots<daBmb_c>, ProbedRender<&daBmb_c::Render>>,
                         Own<slot::OnDinnetTryEat, &daBmb_c::OnDinnetTryEat>,
                         Own<slot::OnTurnIntoEgg, &daBmb_c::OnTurnIntoEgg>>;
};
