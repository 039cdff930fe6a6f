// The diving bat of the cave course (`Duskflap`, "DUSKFLAP", actor 237, of
// the cave object module): it hangs upside down from the ceiling at its home,
// drops when a player comes within 1000.0, chases the player for 100 frames
// or until it is 1500.0 from home, flies back and, after 100 frames near home
// out of the camera's range, hangs up again. Two bodies: the hanging one and
// the flying one, which is drawn, animated and hit-tested while it flies.
//
// Its four state rows (chase, return, hang, drop) are the module's live table
// (duskflap.states), copied from the module's proven state cells
// (src/actors/courses/cave_module_states.h); a build without them runs from
// host rows of the same routines.
//
// Start: the factory (the hosting row's) and InitResources. Stop:
// CleanupResources gives back its four files. State: the actor's own fields.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/masklet.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/course_cast_rows.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileDuskflap = 237;

enum DuskflapRow : u32 { kBatChase = 0, kBatReturn = 1, kBatHang = 2, kBatDrop = 3, kBatRows = 4 };

struct Duskflap : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim flyBody;
    ModelAnim hangBody;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    P32<const ActorState> stateRow;
    Vec3 home;
    s32 aimYaw;
    u32 idleCount;  // frames near home while far from the camera
    u8 flying;      // 1 while the flying body is used
    u8 filesHeld;   // host bookkeeping: bit n file n of kDuskflapFiles taken
    u8 pad[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    s32 EnterChase();
    s32 TickChase();
    s32 EnterReturn();
    s32 TickReturn();
    s32 EnterHang();
    s32 TickHang();
    s32 EnterDrop();
    s32 TickDrop();

    u16& Timer() { return reinterpret_cast<u16&>(delayCounter); }
    u32 CurrentRow() const;
    void ChangeRow(u32 row);
    void HitTest();
    void UpdateMatrices();
    // The flying body (with the fly animation at `rate`) or the hanging one
    // (with the hang animation).
    void UseFlying(fx32 rate);
    void UseHanging(fx32 rate);
};

// Its files by number: models 664 (flying) and 667 (hanging), animations 665
// (fly) and 666 (hang).
inline constexpr u16 kDuskflapFiles[] = {664, 667, 665, 666};
SharedFilePtr* duskflap_file(u32 n);

// The bat's state seat (as the masked shooter's) and its routines in cell
// order.
void duskflap_state_table_seat(StateTable<ActorState>& table);
extern StateEntry* const kDuskflapCellEntries[2 * kBatRows];
inline constexpr char kDuskflapStateTable[] = "Duskflap";

struct Duskflap_row : CavActorRow<kDuskflap> {
    using cls = Duskflap;
    static constexpr UnitId ids[] = {{kProfileDuskflap, "DUSKFLAP", true}};
    using base = EnemyRoot;
    using members = Members<&Duskflap::cylinder, &Duskflap::checker, &Duskflap::flyBody, &Duskflap::hangBody,
                            &Duskflap::shadow>;
    using states = States<ByRow<&Duskflap::stateRow>, ActorState, kBatRows, kDuskflapStateTable,
                          SeatWith<&duskflap_state_table_seat>, Also<&CheckEnemyDeathStates>>;
    static constexpr char probe_name[] = "DUSKFLAP";
    static constexpr auto probe_model = &Duskflap::flyBody;
    using own = OwnSlots<CourseCastTraps, MainSlots<Duskflap>, ProbedRender<&Duskflap::Render>,
                         Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>,
                         OwnWord<slot::OnTurnIntoEgg, &masklet_turn_into_egg>, Returns<slot::OnAimedAtWithEgg, 0>>;
};
