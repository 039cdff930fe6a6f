// The masked flying shooter of the cave course (`daYurei_Bokur_c`, "MASKLET",
// actor 236, of the cave object module): it hovers and bobs over its home,
// wanders within 500.0 of it, turns to aim at a player within 1000.0, fires
// volleys of up to three BULLETs from its mask and backs away from a player
// nearer than 500.0. A player jumping into it from below flips it; stomps,
// attacks and the knock-away defeat it through the enemy base.
//
// Its four state rows (shoot, bumped, wander, aim) are the module's live
// table (masklet.states), copied from the module's proven state cells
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
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/course_cast_rows.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileMasklet = 236;

// The rows of the state table.
enum MaskletRow : u32 { kMaskletShoot = 0, kMaskletBumped = 1, kMaskletWander = 2, kMaskletAim = 3, kMaskletRows = 4 };
inline constexpr u8 kMaskletVolley = 3;

struct daYurei_Bokur_c : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim body;  // its transform is the body matrix
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    Vec3 muzzle;  // where bullets leave the mask
    P32<const ActorState> stateRow;
    Vec3 home;
    u16 bobPhase;
    s16 muzzleJoint;  // the body's bone the bullets leave from (-1: none)
    s32 aimYaw;
    u8 shots;       // bullets of the current volley
    u8 filesHeld;   // host bookkeeping: bit n file n of kMaskletFiles taken
    u8 pad2[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The rows' routines.
    s32 EnterShoot();
    s32 TickShoot();
    s32 EnterBumped();
    s32 TickBumped();
    s32 EnterWander();
    s32 TickWander();
    s32 EnterAim();
    s32 TickAim();

    // The timer (the enemy base's counter) as the rows read it.
    u16& Timer() { return reinterpret_cast<u16&>(delayCounter); }
    u32 CurrentRow() const;
    void ChangeRow(u32 row);
    void HitTest();
    void DefeatByTouch();
    void UpdateMatrices();
    void PlayAnim(u32 which, u32 mode);
};

// Its files by number: model 1069 (the body), model 1071 (held with the class,
// not drawn), animations 1072 (fly) and 1070 (shoot).
inline constexpr u16 kMaskletFiles[] = {1069, 1071, 1072, 1070};
// The module's reference of one of them (null without the module's set).
SharedFilePtr* masklet_file(u32 n);

// The state seat: the class's table bound to the module's live rows when the
// build gives them, else to host rows of the same routines; the routines in
// cell order (enter, tick by row), which the module's check seats.
void masklet_state_table_seat(StateTable<ActorState>& table);
extern StateEntry* const kMaskletCellEntries[2 * kMaskletRows];
inline constexpr char kMaskletStateTable[] = "daYurei_Bokur_c";

// Slot 19 of the masked shooter and of the bat: the eater gets a reward of
// (reward count + 1) coins above the enemy, which is then gone for the level
// part.
s32 masklet_turn_into_egg(void* self, Player* eater);

// The velocity `speed` forward along a yaw and a pitch (a positive pitch
// points down).
Vec3 masklet_forward(fx32 speed, u16 yaw, u16 pitch);

// The cave cast's family: the level-common set with the cast's traps, the
// module's preparation first.
struct daYurei_Bokur_c_row : CavActorRow<kMasklet> {
    using cls = daYurei_Bokur_c;
    static constexpr UnitId ids[] = {{kProfileMasklet, "MASKLET", true}};
    using base = EnemyRoot;
    using members = Members<&daYurei_Bokur_c::cylinder, &daYurei_Bokur_c::checker, &daYurei_Bokur_c::body,
                            &daYurei_Bokur_c::shadow>;
    using states = States<ByRow<&daYurei_Bokur_c::stateRow>, ActorState, kMaskletRows, kMaskletStateTable,
                          SeatWith<&masklet_state_table_seat>, Also<&CheckEnemyDeathStates>>;
    static constexpr char probe_name[] = "MASKLET";
    static constexpr auto probe_model = &daYurei_Bokur_c::body;
    using own = OwnSlots<CourseCastTraps, MainSlots<daYurei_Bokur_c>, ProbedRender<&daYurei_Bokur_c::Render>,
                         Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>,
                         OwnWord<slot::OnTurnIntoEgg, &masklet_turn_into_egg>,
                         Returns<slot::OnAimedAtWithEgg, 0>>;
};
