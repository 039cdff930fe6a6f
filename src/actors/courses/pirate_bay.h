// The pirate-bay course's modules and their hosting rows: the course's own
// module (ov016, level 8): the floating raft (daObjKi_Ita_c,
// "FLOAT_ON_WATER_PLATFORM_HBR" 60), the rock pillar (RockPillar,
// "ROCK_PILLAR" 58), the two ships (ShipUp: "SHIP_UP" 57 and "SHIP_DOWN" 56,
// one class), the sliding box (SlidingBox, "SLIDING_BOX" 313) and the giant
// eel (Slitheron, "SLITHERON" 242); and the sunken ship's module (ov017,
// level 9): the ship's water (daObjKsWater_c, "SHIP_WATER" 62). Calls the
// framework, the enemy base, the files and the hosting toolkit below it.
//
// The classes' bodies and the eel's state routines belong to the classes' own
// build; until it lands, the rows are marked unbuilt and idle (nothing
// is made to stand or move, and nothing is drawn).
//
// Start: every seat builder of a module first runs the module's once block:
// ov016's five static initialisers (the file references of the eel, the
// pillar, the ships, the box and the raft) and the registration of the state
// census's exit report (hosting/states/seat5_log.h), which the eel's counting
// tick entries feed; ov017's one (the water's two files). The eel's seat then
// proves its ten state cells against the cartridge's words and seats them,
// once. Stop: the file references are given back through the game's
// destructor chain at exit. State: the once flags and references (the rows'
// module data, in the image), the eel's state table binding. Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/seat5_log.h"
#include "hosting/seats/traps.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/castle/bird.h"
#include "src/actors/courses/floating_raft.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct SharedFilePtr;

inline constexpr u16 kProfileShipDown = 56, kProfileShipUp = 57, kProfileRockPillar = 58,
                     kProfilePirateBayRaft = 60, kProfileShipWater = 62, kProfileSlitheron = 242,
                     kProfileSlidingBox = 313;

// The modules' file numbers in the order of their static initialisers: ov016
// the eel's model and three animations, the pillar's four, the ships' two
// pairs, the box's pair; ov017 the water's model and collision file.
inline constexpr u16 kOv016Files[] = {949, 950, 951, 952, 1593, 1594, 1595, 1596, 1597, 1598, 1601, 1602, 1605, 1606};
inline constexpr u32 kOv016FileCount = sizeof kOv016Files / sizeof kOv016Files[0];
inline constexpr u16 kOv017Files[] = {1673, 1674};
inline constexpr u32 kOv017FileCount = sizeof kOv017Files / sizeof kOv017Files[0];

// ---- The classes ----

// Not built yet (their rows are marked so): the pillar, the ships, the box,
// the ship's water and the eel.
struct RockPillar : dBgActor_c {};
struct ShipUp : dBgActor_c {};
struct SlidingBox : dBgActor_c {};
struct daObjKsWater_c : dBgActor_c {};

// The eel's five states, by row: lurk, lunge, emerge, swim, dive.
inline constexpr u32 kSlitheronStates = 5;
inline constexpr u32 kSlitheronStateCells = 2 * kSlitheronStates;

struct Slitheron : dEnemyBase_c {
    ModelAnim model;
    P32<ActorState> stateRow;  // the current row of the state table
};

// The raft's set-up with the pirate bay's file set (key pirate_bay.raft.files;
// without it no raft is built).
s32 ov016_Raft_InitResources(daObjKi_Ita_c* raft);

// ---- The modules ----

// The eel's state seat: its five rows in the image (key slitheron.states),
// each cell proved against the cartridge's word (key slitheron.state_words,
// enter then tick by row); a cell that differs prints "FATAL: Slitheron source
// %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG
// BYTES" and aborts. Each enter cell then holds its host entry, each tick cell
// a counting entry that adds one to the state census's counter of its state
// (0 lurk to 4 dive) and runs the tick. A build whose tables give no rows runs
// the eel from host rows.
void slitheron_state_seat(StateTable<ActorState>& table);
inline constexpr char kSlitheronStateTable[] = "Slitheron";

// ---- The rows ----

// The ov016 classes: the generic trap form in 13 and 14.
struct Ov016Row : UnitRow {
    using module_data = RowModuleData<NoModule, FileList<kOv016Files>>;
    using prelude = Calls<&seat5_log_register>;
};
// The four solid ones: 32 slots, the shared dBgActor_c tables first, slot 31
// the shared dBgActor_c entry; the idle behind the probe unless a row seats
// more.
struct Ov016SolidRow : Ov016Row {
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat5_log_register, &seat_shared_actor_base_tables>;
    using own = OwnSlots<ProbedIdle<&model_member_of<dBgActor_c>>>;
};

inline constexpr char kPirateBayRaftProbe[] = "FLOAT_ON_WATER_PLATFORM_HBR";
inline constexpr char kRockPillarProbe[] = "ROCK_PILLAR";
inline constexpr char kShipUpProbe[] = "SHIP_UP";
inline constexpr char kSlidingBoxProbe[] = "SLIDING_BOX";
inline constexpr char kSlitheronProbe[] = "SLITHERON";

// The raft is not built: its set-up refuses (so no raft, and no floating
// platform of the water city built on it, stands); its clean-up and behaviour
// idle (src/actors/courses/floating_raft.cpp).
struct FloatOnWaterPlatformHbr_row : Ov016SolidRow {
    using cls = daObjKi_Ita_c;
    static constexpr UnitId ids[] = {{kProfilePirateBayRaft, "FLOAT_ON_WATER_PLATFORM_HBR", true}};
    static constexpr auto census_target = &dbgactor_destroy;
    static constexpr const char* probe_name = kPirateBayRaftProbe;
    static constexpr Unbuilt unbuilt{"daObjKi_Ita_c", "[raft] the floating raft is not built: floating platforms do not stand\n"};
    using own = OwnSlots<Own<slot::InitResources, &ov016_Raft_InitResources>,
                         Own<slot::CleanupResources, &daObjKi_Ita_c::CleanupResources>,
                         Own<slot::Behavior, &daObjKi_Ita_c::Behavior>,
                         ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
// The pillar and the ships: the shared dBgActor_c destroy adapters.
struct RockPillar_row : Ov016SolidRow {
    using cls = RockPillar;
    static constexpr UnitId ids[] = {{kProfileRockPillar, "ROCK_PILLAR", true}};
    static constexpr auto census_target = &dbgactor_destroy;
    static constexpr const char* probe_name = kRockPillarProbe;
    static constexpr Unbuilt unbuilt{"RockPillar", "[pirate-bay] the rock pillar is not built: it stands still and is not drawn\n"};
};
// One class for both ships; the sunken one reports the risen one's name.
struct ShipUp_row : Ov016SolidRow {
    using cls = ShipUp;
    static constexpr UnitId ids[] = {{kProfileShipUp, "SHIP_UP", true}, {kProfileShipDown, "SHIP_DOWN", false}};
    static constexpr auto census_target = &dbgactor_destroy;
    static constexpr const char* probe_name = kShipUpProbe;
    static constexpr Unbuilt unbuilt{"ShipUp", "[pirate-bay] the ship is not built: it stands still and is not drawn\n"};
};
struct SlidingBox_row : Ov016SolidRow {
    using cls = SlidingBox;
    static constexpr UnitId ids[] = {{kProfileSlidingBox, "SLIDING_BOX", true}};
    static constexpr const char* probe_name = kSlidingBoxProbe;
    static constexpr Unbuilt unbuilt{"SlidingBox", "[pirate-bay] the sliding box is not built: it stands still and is not drawn\n"};
};
struct Slitheron_row : Ov016Row {
    using cls = Slitheron;
    static constexpr UnitId ids[] = {{kProfileSlitheron, "SLITHERON", true}};
    using base = EnemyRoot;
    using members = Members<&Slitheron::model>;
    static constexpr const char* probe_name = kSlitheronProbe;
    static constexpr auto probe_model = &Slitheron::model;
    using states = States<ByRow<&Slitheron::stateRow>, ActorState, kSlitheronStates, kSlitheronStateTable,
                          SeatWith<&slitheron_state_seat>>;
    static constexpr Unbuilt unbuilt{"Slitheron", "[pirate-bay] the giant eel is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>>;
};

inline constexpr char kOv017Word[] = "ov017";
// The ship's water: the ov017 traps in 13 and 14, its census in 16.
struct daObjKsWater_c_row : ModuleSolidRow<kOv017Word> {
    using cls = daObjKsWater_c;
    static constexpr UnitId ids[] = {{kProfileShipWater, "SHIP_WATER", true}};
    using module_data = RowModuleData<NoModule, FileList<kOv017Files>>;
    static constexpr Unbuilt unbuilt{"daObjKsWater_c", "[pirate-bay] the ship's water is not built: it stands still and is not drawn\n"};
};
