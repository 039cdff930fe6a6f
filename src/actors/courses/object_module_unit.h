// The object module with no level of its own (ov062) and its hosting unit:
// the frog `Heftrog` ("HEFTROG", actor 190), the thieving bird `Pilfro`
// ("PILFRO", 239) and the shelled walker `Tarrak` ("TARRAK" 203,
// "TARRAK_SMALL" 204). Calls the framework, the enemy base and the hosting
// toolkit below it.
//
// Each class has a 31-slot seat: the base bodies of the actor interface, the
// generic traps in 13 and 14, the census over the class's destructor in 16
// and the deleting destructor in 17, then the class's own slots. The classes'
// bodies and state routines belong to the classes' own build; until it lands
// their rows are marked unbuilt and their idle slots answer
// (hosting/units/unit_unbuilt.h).
//
// Start: the start-up state pass runs the module's set-up (ov062_unit_init):
// Heftrog's 20 state sources and Pilfro's 10 template cells are proved
// against the cartridge's own words and seated, and the module's heap-arena
// cell gets its host stub. The Pilfro seat builder runs the template check
// again (a second run returns at once). Stop: nothing; the seated cells stay
// for the process. State: one flag per check, Pilfro's probe latch, the
// arena stub's said flag. Game thread only.
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;

inline constexpr u16 kProfileHeftrog = 190;
inline constexpr u16 kProfilePilfro = 239;
inline constexpr u16 kProfileTarrak = 203;
inline constexpr u16 kProfileTarrakSmall = 204;

inline constexpr u32 kHeftrogStateSources = 20;
inline constexpr u32 kPilfroTemplateCells = 10;

struct Heftrog : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;
    ShadowModel shadow;

    static fBase_c* Create();
    // Proves the 20 state-source cells against the cartridge's words, then
    // seats their adapters: once (its flag), "FATAL: Heftrog state source
    // ..." and abort on the first cell that differs.
    static void CheckStateSources();
};

struct Pilfro : dEnemyBase_c {
    dCcAc_c body;
    dCcAc_c claws;
    dBgCh_Actr checker;
    BlendModelAnim model;
    ShadowModel shadow;
    P32<ActorState> state;
    Vec3 pathTarget;
    s32 waitCounter;
    s32 turnStep;
    u16 returnTimer;
    u8 hopFlag;
    u8 stole;
    u8 itemVariant;
    u8 pad;
    s16 targetYaw;
    u32 carriedId;
    Vec3 handPosition;
    s32 nearestClock;
    u32 pathId;
    u32 item;
    u32 starNumber;
    s32 pathPoints;
    s32 pathIndex;
    Vec3 spawnPoint;

    static fBase_c* Create();
    // The same over the 10 template cells the module's static initialiser
    // builds Pilfro's five state rows from ("FATAL: PILFRO state template ...").
    static void CheckStateTemplate();
};

struct Tarrak : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;
    ShadowModel shadow;
};

// ---- The module ----

// The module's set-up in the start-up state pass: the two checks, then the
// heap-arena cell's stub.
void ov062_unit_init();
// The overlay's set-up at its mount: Heftrog's and Pilfro's state cells, the arena cell.
struct Ov062_module : ModuleSetUp<62, &ov062_unit_init> {};
// The module's heap-arena entry: prints once "  [link21] UNMATCHED arena base
// entered: data_ov062_0211d9c0 (returns 0; the ov062 heap arena is
// deliberately not mounted)" to standard error and answers 0: the arena is
// never mounted.
u32 ov062_arena_base_stub();
// Writes the stub's host entry into the module's arena cell (the build's
// ov062.arena_cell); a build without the cell has nothing to write.
void ov062_arena_cell_seat();
// The checks over given cells and the cartridge's words (what the build's
// tables bind): the plain form, with the check's own flag.
void heftrog_check_cells(StateMemberFn* cells, const u32* words);
void pilfro_check_cells(StateMemberFn* cells, const u32* words);
// Slot 6 of Pilfro: Pilfro's behaviour, then, under VORNAX_PILFRO_PROBE (read
// once, set = on), its "[pilfro] ..." lines; answers the behaviour's result.
s32 ov062_behavior_Pilfro(void* self);

// ---- The rows ----

inline constexpr char kHeftrogProbe[] = "HEFTROG";
inline constexpr char kPilfroProbe[] = "PILFRO";
inline constexpr char kTarrakProbe[] = "TARRAK";

struct Heftrog_row : UnitRow {
    using cls = Heftrog;
    static constexpr UnitId ids[] = {{kProfileHeftrog, "HEFTROG", true}};
    static constexpr u32 size = 1080;
    using base = EnemyRoot;
    using members = Members<&Heftrog::cylinder, &Heftrog::checker, &Heftrog::model, &Heftrog::shadow>;
    static constexpr const char* probe_name = kHeftrogProbe;
    static constexpr auto probe_model = &Heftrog::model;
    using states = EnemyDeathStates;
    static constexpr auto factory = &Heftrog::Create;
    static constexpr Unbuilt unbuilt{"Heftrog"};
    using own = OwnSlots<ProbedIdle<>, Returns<slot::OnAimedAtWithEgg, fx32(827392)>>;
};

struct Pilfro_row : UnitRow {
    using cls = Pilfro;
    static constexpr UnitId ids[] = {{kProfilePilfro, "PILFRO", true}};
    static constexpr u32 size = 1168;
    using base = EnemyRoot;
    using members = Members<&Pilfro::body, &Pilfro::claws, &Pilfro::checker, &Pilfro::model, &Pilfro::shadow>;
    static constexpr const char* probe_name = kPilfroProbe;
    static constexpr auto probe_model = &Pilfro::model;
    using states = StateSeats<StateSeat<&Pilfro::CheckStateTemplate>, EnemyDeathStates>;
    static constexpr auto factory = &Pilfro::Create;
    static constexpr Unbuilt unbuilt{"Pilfro"};
    using own = OwnSlots<OwnWord<slot::Behavior, &ov062_behavior_Pilfro>, ProbedIdle<>,
                         Returns<slot::OnAimedAtWithEgg, fx32(458752)>>;
};

struct Tarrak_row : UnitRow {
    using cls = Tarrak;
    static constexpr UnitId ids[] = {{kProfileTarrak, "TARRAK", true}, {kProfileTarrakSmall, "TARRAK_SMALL", false}};
    static constexpr u32 size = 976;
    using base = EnemyRoot;
    using members = Members<&Tarrak::cylinder, &Tarrak::checker, &Tarrak::model, &Tarrak::shadow>;
    static constexpr const char* probe_name = kTarrakProbe;
    static constexpr auto probe_model = &Tarrak::model;
    using states = EnemyDeathStates;
    static constexpr Unbuilt unbuilt{"Tarrak"};
    using own = OwnSlots<ProbedIdle<>, Idle<slot::OnDinnetTryEat>, Idle<slot::OnTurnIntoEgg>,
                         Idle<slot::OnAimedAtWithEgg>>;
};
