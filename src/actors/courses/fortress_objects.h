// The fortress course's object module (ov091): the blowing cloud `Gustel`
// ("GUSTEL", actor 231) and the arrow path lift `ArrowPathLift`
// ("ARROW_PATH_LIFT", actor 157, and "SQUARE_METAL_NET_LIFT", actor 144), and
// the module's hosting rows. Calls the framework, the enemy base and the
// hosting toolkit below it.
//
// The two classes' bodies and state routines belong to the classes' own
// build; until it lands, the rows are marked unbuilt and idle
// (nothing is made to stand or move, and nothing is drawn).
//
// Start: the rows' seat builders, in the registration pass, run the module's
// once block (ov091_unit_init): the check of the nine state cells of the two
// classes against the cartridge's own words, which then become the host's
// entries. Stop: nothing; the seated cells stay for the process. State: the
// once flag and the traps' reason text, host latches. Game thread only.
#pragma once

#include "hosting/seats/traps.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;

inline constexpr u16 kProfileGustel = 231;
inline constexpr u16 kProfileArrowPathLift = 157;
inline constexpr u16 kProfileSquareMetalNetLift = 144;

// Gustel's three state rows (idle d0, blow b0, gust c0) and the lift's three
// one-function rows (waiting, forward, back).
inline constexpr u32 kGustelStates = 3;
inline constexpr u32 kArrowPathLiftStates = 3;
// The records the module's seat proves: the lift's three, then Gustel's
// enter and tick of each row.
inline constexpr u32 kOv091StateRecords = kArrowPathLiftStates + 2 * kGustelStates;

struct Gustel : dEnemyBase_c {
    ModelAnim model;  // the cloud's model and its blow and idle animations
};

struct ArrowPathLift : dBgActor_c {
    s32 pointCount;
    s32 pointIndex;
    s32 lastPoint[3];
    s32 nextPoint[3];
    PathPtr path;
    s32 sag;
    u16 baseYaw;
    u8 kind;
    u8 pad;
    u16 stateFrames;
    u8 ridden;
    u8 pad2;
    s32 state;
};

// ---- The module ----

// The seat over the cells the build's tables give (keys gustel.states,
// arrow_path_lift.states and the cartridge's words ov091.state_seat_words):
// in record order, a function word other than the cartridge's prints
// "FATAL: ov091 state seat <label>: mounted fn word reads ..." and a non-zero
// delta "FATAL: ov091 state seat <label>: delta word is ...", and either
// aborts; otherwise the cell gets its host entry. A build whose tables give no
// cells says so in one line and seats nothing.
void ov091_state_seat();
// The same over given cells: lift[3], gustel[3] and the nine words.
void ov091_state_seat_cells(StateMemberFn* lift, ActorState* gustel, const u32* rom_words);
// The label of record i ("lift/state0" .. "gustel/c0-tick"), null past the
// nine.
const char* ov091_state_label(u32 i);
// The module's once block, run by either class's seat builder and at the
// overlay's mount: on its first call, the seat of the nine state cells.
inline constexpr auto ov091_unit_init = &Module<91, false, &ov091_state_seat>::set_up;
struct Ov091_module : ModuleSetUp<91, ov091_unit_init> {};

// The unit's traps of slots 13 and 14: "UNHOSTED: ov091 vtable slot %d is not
// hosted (actor id %u %s, phase %d, spawn step %d)", then the actor to the
// quarantine with "unhosted ov091 vtable slot %d on id %u %s".
[[noreturn]] void ov091_unhosted_slot(void* object, int slot);
template <class S> inline constexpr typename S::entry_type* ov091_trap =
    &trap_detail::Trap<S, &ov091_unhosted_slot>::run;

// ---- The rows ----

inline constexpr char kGustelProbe[] = "GUSTEL";
inline constexpr char kArrowPathLiftProbe[] = "ARROW_PATH_LIFT/SQUARE_METAL_NET_LIFT";

struct Gustel_row : UnitRow {
    using cls = Gustel;
    static constexpr UnitId ids[] = {{kProfileGustel, "GUSTEL", true}};
    using base = EnemyRoot;
    using members = Members<&Gustel::model>;
    static constexpr const char* probe_name = kGustelProbe;
    static constexpr auto probe_model = &Gustel::model;
    using prelude = Calls<ov091_unit_init>;
    static constexpr Unbuilt unbuilt{"Gustel",
                                     "[ov091] the blowing cloud is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>,
                         OwnWord<slot::Virtual34, ov091_trap<slot::Virtual34>>,
                         OwnWord<slot::Virtual38, ov091_trap<slot::Virtual38>>,
                         Returns<slot::OnAimedAtWithEgg, fx32(0x1F000)>>;
};

// Slot 16 is the shared dBgActor_c census, 17 the shared trap.
struct ArrowPathLift_row : UnitRow {
    using cls = ArrowPathLift;
    static constexpr UnitId ids[] = {{kProfileArrowPathLift, "ARROW_PATH_LIFT", true},
                                     {kProfileSquareMetalNetLift, "SQUARE_METAL_NET_LIFT", false}};
    using base = BgActorRoot;
    static constexpr int words = 32;
    static constexpr auto census_target = &dbgactor_destroy;
    static constexpr const char* probe_name = kArrowPathLiftProbe;
    using prelude = Calls<ov091_unit_init, &seat_shared_actor_base_tables>;
    static constexpr Unbuilt unbuilt{"ArrowPathLift",
                                     "[ov091] the arrow path lift is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>,
                         OwnWord<slot::Virtual34, ov091_trap<slot::Virtual34>>,
                         OwnWord<slot::Virtual38, ov091_trap<slot::Virtual38>>,
                         OwnWord<slot::DeletingDestructor, unhosted_slot_trap<slot::DeletingDestructor>>>;
};
