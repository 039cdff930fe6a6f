// The castle's mushroom person (Sporr, actor 185 "SPORR"): it stands, turns
// its head toward a player close by, fades in as the player approaches,
// may wear the current character's cap, and talks when the player addresses
// it. After a talk it may hand over a power star (once the star count has
// reached its threshold) or the cap it wears.
//
// Parameter word: bits 0-15 the message base (0xffff read as 0). Rotation x:
// bits 0-7 the star it can give (255 none), bits 8-15 the cap mode (1: wears
// the current character's cap).
//
// Start: the factory (the talkers' unit row, 528 bytes) and InitResources.
// Stop: none of its own; CleanupResources gives back the files. State: the
// actor's own fields and its two-row state table; the class's file references
// in a band of the image. The star thresholds and the body's head node are
// the game's data (without them: no threshold, no head turn). Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileSporr = 185;
// The host's members are larger than the cartridge's: the object takes 576
// bytes where the cartridge's takes 528.
inline constexpr u32 kSporrFactorySize = 576;
inline constexpr u8 kSporrNoStar = 255;
inline constexpr u8 kAlphaNear = 255, kAlphaFar = 60;

enum SporrStateId : u32 { kSporrStand, kSporrTalk, kSporrStates };

struct Sporr : dActor_c {
    dCcAc_c cylinder;
    ModelAnim body;
    ShadowModel shadow;
    Matrix4x3 headMatrix;
    Matrix4x3 shadowMatrix;
    Matrix4x3 capMatrix;
    u32 cap;
    P32<Player> talker;
    u32 stateId;
    s16 headYaw, headYawTarget;
    s16 headPitch, headPitchTarget;
    u16 messageBase;
    u8 given;
    u8 capMode;
    u8 star;
    u8 alpha, alphaTarget;
    u8 thresholdIndex;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, 1 and 2 the animations, 3 the cap files
    u8 talkStep;   // host bookkeeping: 1 once the talk's jingle is up

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void EnterStand();
    void TickStand();
    void EnterTalk();
    void TickTalk();

    u32 MessageNumber() const;
    void BuildMatrices();
};
static_assert(sizeof(Sporr) <= kSporrFactorySize);

// Whether the current character's cap is unlocked: false for character 3 or
// in versus mode, else save word 1 bit (0x8000000 << the current character).
bool CapUnlockedForCurrentCharacter();

// The two states in cell order (enter, tick).
inline constexpr char kSporrStateTable[] = "Sporr";
inline constexpr StateEntry* kSporrStateCells[] = {state_routine<&Sporr::EnterStand>, state_routine<&Sporr::TickStand>,
                                                   state_routine<&Sporr::EnterTalk>, state_routine<&Sporr::TickTalk>};

// The talkers' unit (ov085): the unit's traps name it.
struct Sporr_row : UnitRow {
    // The module's static initialiser's file references: 860, 861 and 862.
    using module_data = RowModuleData<NoModule, FileNumbers<860, 861, 862>>;
    using cls = Sporr;
    static constexpr auto probe_model = &Sporr::body;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileSporr, "SPORR", true}};
    static constexpr u32 size = kSporrFactorySize;
    using base = ActorRoot;
    using members = Members<&Sporr::cylinder, &Sporr::body, &Sporr::shadow>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov085";
    static constexpr char probe_name[] = "SPORR";
    using states = States<ByIndex<&Sporr::stateId>, ActorStateEx, kSporrStates, kSporrStateTable,
                          HostCells<kSporrStateCells>>;
    using own = OwnSlots<MainSlots<Sporr>,
                         ProbedRender<&Sporr::Render>>;
};
