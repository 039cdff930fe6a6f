// The burrowing mole (TunnoMole, actor 310 "TUNNO_MOLE") and its rock
// (TunnoMoleRock, 311 "TUNNO_MOLE_ROCK"). A mole lives in a hole: it pops up
// when the player comes within range, throws a rock or ducks, and goes back
// down. Moles of one hole set take turns: only the mole holding the turn
// emerges, and it passes the turn to a random partner when it goes down (a
// mole with no partner able to take it keeps the turn). The eighth defeat in
// a group spawns one 1-up mushroom. The rock flies, hurts the player on
// touch and bursts into two small rocks where it lands.
//
// Mole parameter word: bits 0-3 the group (0 a lone mole), bits 4-7 the hole
// set, bit 8 starts with the turn. Rock: bit 0 small.
//
// Start: the factories (396 and 852 bytes) and InitResources. Stop: a rock
// marks itself for destruction on landing; CleanupResources gives back the
// files. State: the actors' own fields, the mole's six state records; the
// module's file references in a band of the image, its two height tables the
// module's data. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Model;

inline constexpr u16 kProfileTunnoMole = 310, kProfileTunnoMoleRock = 311;
inline constexpr u32 kTunnoMoleFactorySize = 396, kTunnoMoleRockFactorySize = 852;
inline constexpr u32 kMolePartners = 4;
inline constexpr u8 kMoleRewarded = 8;

enum MoleStateId : u8 { kMoleGather, kMoleUnderground, kMoleEmerge, kMoleThrow, kMoleDuck, kMoleHide, kMoleStates };

struct TunnoMole : dActor_c {
    ModelAnim body;
    dCcAc_c cylinder;
    u32 partners[kMolePartners];
    u8 state;
    u8 group;
    u8 hasTurn;
    u8 holeSet;
    u8 defeats;
    u8 partnerCount;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, 1-4 the animations, 5 the rock model
    u8 pad;
    u32 dust;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void GatherPartners();
    void Underground();
    void Emerge();
    void Throw();
    void Duck();
    void Hide();

    void PassTurn();
    void Defeat();
    void HandleHits();
    void Play(u32 anim, bool hold, u8 next);
    TunnoMole* Partner(u32 k) const;
    u32 Frame() const { return u32(body.anim.frame >> 12); }
};
static_assert(sizeof(TunnoMole) <= kTunnoMoleFactorySize);

struct TunnoMoleRock : dEnemyBase_c {
    Model model;
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    u8 small;
    u8 fileHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(TunnoMoleRock) <= kTunnoMoleRockFactorySize);

// The six states in cell order (one routine each). The moles run them from
// the host's rows; the image's own six records are proved against the
// cartridge's words ("FATAL: TunnoMole state %u: the mount holds ...") and
// given the host routines by the row's seat.
inline constexpr char kMoleStateTable[] = "TunnoMole";
inline constexpr StateEntry* kMoleStateCells[] = {
    state_routine<&TunnoMole::GatherPartners>, state_routine<&TunnoMole::Underground>,
    state_routine<&TunnoMole::Emerge>,         state_routine<&TunnoMole::Throw>,
    state_routine<&TunnoMole::Duck>,           state_routine<&TunnoMole::Hide>};
// The record seat's line for record `state`.
void tunno_mole_record_wrong(u32 state, const StateMemberFn& record, u32 rom_word);

// Generic traps; the mole's states are seated first.
struct TunnoMole_row : UnitRow {
    // The module's file references: the mole's model 721, its animations 722
    // hide, 723 duck, 724 emerge, 725 throw, the rock's model 726.
    using module_data = RowModuleData<NoModule, FileNumbers<721, 722, 723, 724, 725, 726>>;
    using cls = TunnoMole;
    static constexpr auto probe_model = &TunnoMole::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileTunnoMole, "TUNNO_MOLE", true}};
    static constexpr u32 size = kTunnoMoleFactorySize;
    using base = ActorRoot;
    using members = Members<&TunnoMole::body, &TunnoMole::cylinder>;
    using states = States<OneFunction<&TunnoMole::state>, StateMemberFn, kMoleStates, kMoleStateTable,
                          HostCells<kMoleStateCells>, MountRecords<1, &tunno_mole_record_wrong>>;
    static constexpr char probe_name[] = "TUNNO_MOLE";
    using own = OwnSlots<MainSlots<TunnoMole>, ProbedRender<&TunnoMole::Render>,
                         Own<slot::OnAimedAtWithEgg, &SharedBody_CentreHeight40>>;
};

struct TunnoMoleRock_row : UnitRow {
    using cls = TunnoMoleRock;
    static constexpr auto probe_model = &TunnoMoleRock::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileTunnoMoleRock, "TUNNO_MOLE_ROCK", true}};
    static constexpr u32 size = kTunnoMoleRockFactorySize;
    using base = EnemyRoot;
    using members = Members<&TunnoMoleRock::model, &TunnoMoleRock::cylinder, &TunnoMoleRock::checker>;
    static constexpr char probe_name[] = "TUNNO_MOLE_ROCK";
    using own = OwnSlots<MainSlots<TunnoMoleRock>, ProbedRender<&TunnoMoleRock::Render>>;
};
