// The lava course's module (ov022, level 14) and its hosting rows: the
// tipping bridge (daObjFl_London_c, "LAVA_BRIDGE" 73), the rocking seesaw
// (LavaSeesaw, "LAVA_SEESAW" 77), the module's set-ups of the shared rolling
// log ("ROLLING_LOG_LAV" 70) and rotating platform ("ROTATING_PLATFORM_LAV"
// 80), and the volcano's burning rock (daObj_volcanoCannon_c, "VOLCANO_FIRE"
// 243). Calls the framework, the files and the hosting toolkit below it.
//
// The classes' bodies, the module's set-ups of the shared classes and the
// rock's state routines belong to the classes' own build; until it lands,
// their rows are marked unbuilt (nothing is made to stand or move, and
// nothing is drawn).
//
// Start: every seat builder runs the module's once block (the rows' module
// data): the module's layout check and relink, then its four static initialisers
// (the file references of the bridge, the seesaw and the two shared classes);
// the rock's seat then writes its state row's two cells from the module's
// two-entry routine table, once. Stop: the file references are given back
// through the game's destructor chain at exit. State: the once flags and the
// references (in the image), the rock's state table binding. Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/castle/bird.h"
#include "src/actors/common/rolling_log.h"
#include "src/actors/common/rotating_platform.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct SharedFilePtr;

inline constexpr u16 kProfileLavaBridge = 73, kProfileLavaSeesaw = 77,
                     kProfileRotatingPlatformLav = 80, kProfileVolcanoFire = 243;
inline constexpr u32 kRotatingPlatformLavFactorySize = 800;

// The module's file numbers in the order of its four static initialisers.
inline constexpr u16 kOv022Files[] = {1525, 1526, 1533, 1534, 1552, 1553, 1531, 1532};
inline constexpr u32 kOv022FileCount = sizeof kOv022Files / sizeof kOv022Files[0];

// ---- The classes ----

struct daObjFl_London_c : dBgActor_c {};
struct LavaSeesaw : dBgActor_c {};

// The rock's one state: fly.
inline constexpr u32 kVolcanoFireStates = 1;

struct daObj_volcanoCannon_c : dActor_c {
    P32<ActorState> stateRow;  // the current row of the state table
};

// The module's set-ups of the shared classes (the rolling log's and the
// rotating platform's slots 0 and 3, and the log's 6, with the module's file
// records) are not built yet either: their rows are marked so.

// ---- The module ----

// The rock's state seat: the two cells of its row in the image (key
// volcano_fire.states; host rows when the build gives none) written from the
// module's routine table, fly enter then fly tick, adjustment 0, without a
// comparison.
void volcano_fire_state_seat(StateTable<ActorState>& table);
inline constexpr char kVolcanoFireStateTable[] = "VolcanoFire";

// ---- The rows ----

// The module's shared base: the ov022 traps in 13 and 14, the once block
// first.
struct Ov022Row : UnitRow {
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov022";
    using module_data = RowModuleData<Module<22>, FileList<kOv022Files>>;
};
// The solid ones: 32 slots, the shared dBgActor_c tables first, the shared
// dBgActor_c destroy adapters in 16 and 17 (no census of their own), the
// shared model draw behind the probe in 9 unless a row seats more.
struct Ov022SolidRow : Ov022Row {
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &dbgactor_destroy;
    using own = OwnSlots<ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};

inline constexpr char kLavaBridgeProbe[] = "LAVA_BRIDGE";
inline constexpr char kLavaSeesawProbe[] = "LAVA_SEESAW";
inline constexpr char kRollingLogLavProbe[] = "ROLLING_LOG_LAV";
inline constexpr char kRotatingPlatformLavProbe[] = "ROTATING_PLATFORM_LAV";

struct daObjFl_London_c_row : Ov022SolidRow {
    using cls = daObjFl_London_c;
    static constexpr UnitId ids[] = {{kProfileLavaBridge, "LAVA_BRIDGE", true}};
    static constexpr const char* probe_name = kLavaBridgeProbe;
    static constexpr Unbuilt unbuilt{"daObjFl_London_c", "[lava-course] the lava bridge is not built: it stands still and is not drawn\n"};
};
struct LavaSeesaw_row : Ov022SolidRow {
    using cls = LavaSeesaw;
    static constexpr UnitId ids[] = {{kProfileLavaSeesaw, "LAVA_SEESAW", true}};
    static constexpr const char* probe_name = kLavaSeesawProbe;
    static constexpr Unbuilt unbuilt{"LavaSeesaw", "[lava-course] the lava seesaw is not built: it stands still and is not drawn\n"};
};
struct RollingLogLav_row : Ov022SolidRow {
    using cls = RollingLog;
    static constexpr UnitId ids[] = {{kProfileRollingLogLav, "ROLLING_LOG_LAV", true}};
    static constexpr u32 size = kRollingLogFactorySize;
    static constexpr const char* probe_name = kRollingLogLavProbe;
    static constexpr Unbuilt unbuilt{"RollingLogLav", "[lava-course] the lava course's rolling log is not built: it stands still and is not drawn\n"};
};
struct RotatingPlatformLav_row : Ov022SolidRow {
    using cls = RotatingPlatform;
    static constexpr UnitId ids[] = {{kProfileRotatingPlatformLav, "ROTATING_PLATFORM_LAV", true}};
    static constexpr u32 size = kRotatingPlatformLavFactorySize;
    static constexpr const char* probe_name = kRotatingPlatformLavProbe;
    static constexpr Unbuilt unbuilt{"RotatingPlatformLav", "[lava-course] the lava course's rotating platform is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<Own<slot::Behavior, &RotatingPlatform::Behavior>,
                         ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
// The rock: no probe, its census in 16.
struct daObj_volcanoCannon_c_row : Ov022Row {
    using cls = daObj_volcanoCannon_c;
    static constexpr UnitId ids[] = {{kProfileVolcanoFire, "VOLCANO_FIRE", true}};
    using base = ActorRoot;
    using states = States<ByRow<&daObj_volcanoCannon_c::stateRow>, ActorState, kVolcanoFireStates,
                          kVolcanoFireStateTable, SeatWith<&volcano_fire_state_seat>>;
    static constexpr Unbuilt unbuilt{"daObj_volcanoCannon_c", "[lava-course] the volcano rock is not built: it stands still and is not drawn\n"};
};
