// The rolling iron ball (RollingIronBall, actor 220 "ROLLING_IRON_BALL"): one
// class for an invisible spawner that releases balls while a player is below
// it, a free ball rolling under gravity, a rail ball following a level path
// (one of them speeding up), and a loose ball that has left its path and
// breaks at the next wall or below the kill height. Every ball hurts a player
// it runs into, can be knocked away by an attack and breaks under the giant
// character.
//
// Parameter word: bits 0-3 the kind (0 spawner, 1 free, 2 rail, 3 loose, 4
// accelerating rail; kinds 5-15 have no routine: InitResources refuses them),
// bits 4-7 the path of a rail ball; the ball keeps the word shifted down by 4
// (a spawner hands it on to its balls).
//
// Start: the factory (the hosting row's, 1020 bytes) and InitResources. Stop:
// CleanupResources lowers the spawner's live count and stops the rolling
// sound. State: the actor's own fields. Game thread only.
#pragma once

#include <iterator>

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileRollingIronBall = 220;
inline constexpr u32 kIronBallFactorySize = 1020;

enum IronBallKind : u8 { kBallSpawner = 0, kBallFree = 1, kBallRail = 2, kBallLoose = 3, kBallRailFast = 4 };
inline constexpr u8 kIronBallKinds = 5;
// A spawner's live-ball limit (level 6 has its own).
inline constexpr u8 kIronBallLimit = 6, kIronBallLimitLevel6 = 3;

struct RollingIronBall : dEnemyBase_c {
    dBgCh_Actr checker;
    Model model;
    ShadowModel shadow;
    dCcAc_c cylinder;
    PathPtr path;
    u8 ballKind;  // the parameter's bits 0-3
    u8 liveBalls;
    u16 cooldown;
    fx32 minDistance;
    fx32 maxDistance;
    u8 pathPoints;
    u8 pointIndex;
    u16 yawToNext;
    Vec3 prevTarget;
    Vec3 nextPoint;
    fx32 killHeight;
    Vec3 scale;
    u8 wallHit;
    u8 wasOnGround;  // host bookkeeping: the ground contact of the previous frame
    u8 fileHeld;     // host bookkeeping: the model file was taken
    u8 pad2;
    Vec3 floorNormal;
    P32<RollingIronBall> spawner;
    u32 rollSound;
    Matrix4x3 shadowMatrix;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    fx32 OnAimedAtWithEgg();

    // The kinds' routines (the state table's rows).
    void TickSpawner();
    void TickFree();
    void TickRail();
    void TickLoose();

    // The shared steps: true when the ball is gone (broken or knocked out).
    bool Contact();
    bool KnockedOut();
    void CheckGround();
    // Advances along the path; true when it wrapped to point 0 (the end).
    bool PathStep();
    void Break();
    void UpdateMatrices();
    void RegisterCylinder();
    void LandingEffects();
    void KeepRolling();
};
static_assert(sizeof(RollingIronBall) <= kIronBallFactorySize);


// The five kinds' routines in cell order (the rail ball and the accelerating
// rail ball share the rail tick). The ball runs them from the host's rows;
// the overlay's mount proves the image's five pairs against the cartridge's
// words and gives them the same routines.
inline constexpr char kIronBallStateTable[] = "RollingIronBall";
inline constexpr StateEntry* kIronBallStateCells[] = {
    state_routine<&RollingIronBall::TickSpawner>, state_routine<&RollingIronBall::TickFree>,
    state_routine<&RollingIronBall::TickRail>, state_routine<&RollingIronBall::TickLoose>,
    state_routine<&RollingIronBall::TickRail>};
static_assert(std::size(kIronBallStateCells) == kIronBallKinds);

struct RollingIronBall_row : LevelCommonRow {
    using cls = RollingIronBall;
    static constexpr auto probe_model = &RollingIronBall::model;
    static constexpr UnitId ids[] = {{kProfileRollingIronBall, "ROLLING_IRON_BALL", true}};
    static constexpr u32 size = 1020;
    using base = EnemyRoot;
    using members = Members<&RollingIronBall::checker, &RollingIronBall::model, &RollingIronBall::shadow,
                            &RollingIronBall::cylinder>;
    using states = States<OneFunction<&RollingIronBall::ballKind>, StateMemberFn, kIronBallKinds, kIronBallStateTable,
                          HostCells<kIronBallStateCells>>;
    static constexpr char probe_name[] = "ROLLING_IRON_BALL";
    using own = OwnSlots<MainSlots<RollingIronBall>, ProbedRender<&RollingIronBall::Render>,
                         Own<slot::OnAimedAtWithEgg, &RollingIronBall::OnAimedAtWithEgg>>;
};
