// The power flower (PowerFlower, actor 306 "POWER_FLOWER"): it pops out of a
// block, lands and squashes, then stands for a while and gives the player who
// touches it the power of that player's character; it blinks and vanishes
// when its time runs out.
//
// Parameter word: 0xFFFF a flower that starts standing and never times out
// (created only for a closest player of character 1 while the save file's
// character bit is clear); 1 the variant whose character-0 power sets the
// player's flag instead; other values start popping out.
//
// Start: the factory (the hosting row's) and InitResources. Stop:
// CleanupResources gives back the two model files. State: the actor's own
// fields and the three-row state table (host static storage, seated once).
// Game thread only.
#pragma once

#include "hosting/states/actor_state_ex.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfilePowerFlower = 306;
inline constexpr u32 kPowerFlowerRows = 3;
inline constexpr u32 kFlowerStanding = 0xFFFF;

struct PowerFlower : dActor_c {
    Model bud;
    Model flower;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    fx32 floorY;
    u32 stateIndex;
    u32 fxHandle;
    u16 squashPhase;
    u8 lifeTimer;
    u8 squashTimer;
    u8 filesHeld;  // host bookkeeping: bit i, model file i was taken

    // Rows 0 pop, 1 squash, 2 stand (enter and tick pairs).
    static ActorStateEx State[kPowerFlowerRows];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Slot 18: 5, the answer of a flower the tongue eats for its power.
    s32 OnDinnetTryEat(Player* eater);
    // Whether Render draws this frame: not while held, nor on the odd frames
    // of the last 44 of its life.
    bool IsDrawn() const;

    void CheckTouched();
    void UpdateShadow();

    s32 EnterPop();
    s32 TickPop();
    s32 EnterSquash();
    s32 TickSquash();
    s32 EnterStand();
    s32 TickStand();
};

// The start-up check of the six halves against the cartridge's routines, then
// the host routines written into them and the table bound to the rows (once
// per process).
void power_flower_state_seat(StateTable<ActorStateEx>& table);
inline constexpr char kPowerFlowerStateTable[] = "PowerFlower";

// Model file record 0 (the bud) or 1 (the flower), from the game data's table
// under power_flower.model_files; null without it.
SharedFilePtr* power_flower_model_file(u32 which);

// The model the actor probe reports: the flower.
inline Model* power_flower_probe_model(PowerFlower* f) { return &f->flower; }

// A hub table of 31 slots in the common object group, whose traps name it
// ("ov002g200"); its builder seats the flower's state halves first.
struct PowerFlower_row : UnitRow {
    using cls = PowerFlower;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfilePowerFlower, "POWER_FLOWER", true}};
    using base = ActorRoot;
    using members = Members<&PowerFlower::bud, &PowerFlower::flower, &PowerFlower::shadow, &PowerFlower::cylinder,
                            &PowerFlower::checker>;
    using states = States<ByIndex<&PowerFlower::stateIndex>, ActorStateEx, kPowerFlowerRows, kPowerFlowerStateTable,
                          SeatWith<&power_flower_state_seat>>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov002g200";
    static constexpr char probe_name[] = "POWER_FLOWER";
    using own = OwnSlots<MainSlots<PowerFlower>,
                         ProbedRender<&PowerFlower::Render, &power_flower_probe_model>,
                         Own<slot::OnDinnetTryEat, &PowerFlower::OnDinnetTryEat>>;
};
