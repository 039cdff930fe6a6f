// The princess in the castle (PrincessAmarel, actor 186 "PRINCESS_AMAREL"):
// she turns her head toward a player close by and, when the player touches
// her and can act, turns to the player and speaks one message. She stands
// on the ground through an actor ground checker; her state table has five
// rows, of which she enters only the first two herself.
//
// Start: the factory (the talkers' unit row, 876 bytes) and InitResources.
// Stop: none of her own; CleanupResources gives back her files. State: the
// actor's own fields and the five-row state table; her file references in a
// band of the image. Her head node is the game's data (without it: no head
// turn). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfilePrincess = 186;
inline constexpr u32 kPrincessFactorySize = 876;
inline constexpr u32 kPrincessMessage = 208;

enum PrincessStateId : u32 { kPrincessWait, kPrincessSpeak, kPrincessWalk, kPrincessHalt, kPrincessHop, kPrincessStates };

struct PrincessAmarel : dActor_c {
    ModelAnim body;
    ShadowModel shadow;
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    P32<const ActorState> state;
    s32 animMode;
    P32<Player> talker;
    s16 headPitch, headYaw;
    s16 headPitchTarget, headYawTarget;
    u8 talkStep;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bits 1-7 the animations

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    PrincessStateId StateId() const;
    void EnterWait();
    void TickWait();
    void EnterSpeak();
    void TickSpeak();
    void EnterWalk();
    void TickWalk();
    void EnterHalt();
    s32 TickHalt();
    void EnterHop();
    void TickHop();

    void LookAtPlayer();
    void BuildMatrices();
    void MoveOnGround();
    void Animate(u32 n, bool hold);
};
static_assert(sizeof(PrincessAmarel) <= kPrincessFactorySize);


// The states in cell order (enter, tick).
inline constexpr char kPrincessStateTable[] = "PrincessAmarel";
inline constexpr StateEntry* kPrincessStateCells[] = {
    state_routine<&PrincessAmarel::EnterWait>,  state_routine<&PrincessAmarel::TickWait>,
    state_routine<&PrincessAmarel::EnterSpeak>, state_routine<&PrincessAmarel::TickSpeak>,
    state_routine<&PrincessAmarel::EnterWalk>,  state_routine<&PrincessAmarel::TickWalk>,
    state_routine<&PrincessAmarel::EnterHalt>,  state_routine<&PrincessAmarel::TickHalt>,
    state_routine<&PrincessAmarel::EnterHop>,   state_routine<&PrincessAmarel::TickHop>};

// The talkers' unit (ov085): the unit's traps name it.
struct PrincessAmarel_row : UnitRow {
    // Her file references: the body 1011 and the seven animations 1008, 1009,
    // 1010, 1012, 1014, 1015, 1017 in that order.
    using module_data = RowModuleData<NoModule, FileNumbers<1011, 1008, 1009, 1010, 1012, 1014, 1015, 1017>>;
    using cls = PrincessAmarel;
    static constexpr auto probe_model = &PrincessAmarel::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfilePrincess, "PRINCESS_AMAREL", true}};
    static constexpr u32 size = kPrincessFactorySize;
    using base = ActorRoot;
    using members = Members<&PrincessAmarel::body, &PrincessAmarel::shadow, &PrincessAmarel::cylinder,
                            &PrincessAmarel::checker>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov085";
    static constexpr char probe_name[] = "PRINCESS_AMAREL";
    using states = States<ByRowNumber<&PrincessAmarel::state>, ActorState, kPrincessStates, kPrincessStateTable,
                          HostCells<kPrincessStateCells>>;
    using own = OwnSlots<MainSlots<PrincessAmarel>,
                         ProbedRender<&PrincessAmarel::Render>>;
};
