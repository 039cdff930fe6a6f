// The snow slide's module (ov019, level 11) and its hosting row: the racing
// penguin (RacingPenguin, "RACING_PENGUIN" 259). Calls the framework, the
// files and the hosting toolkit below it.
//
// The penguin's bodies and state routines belong to the class's own build;
// until it lands, the rows are marked unbuilt and idle (the penguin
// stands still and is not drawn).
//
// Start: the penguin's seat builder runs the module's once block (its row's
// module data: the static initialiser's file references), then, once,
// writes the penguin's twelve state cells: each cell of its six rows receives
// its host entry with adjustment 0, with no comparison with the cartridge's
// words. Stop: the file references are given back through the game's
// destructor chain at exit. State: the once flag and the references (in the
// image), the state table binding. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct SharedFilePtr;

inline constexpr u16 kProfileRacingPenguin = 259;

// The module's file numbers: the model, the face textures and the
// animations, in file order.
inline constexpr u16 kOv019Files[] = {1019, 1021, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032};
inline constexpr u32 kOv019FileCount = sizeof kOv019Files / sizeof kOv019Files[0];

// The six states, by row: wait, challenge, start, race, finish, result.
inline constexpr u32 kRacingPenguinStates = 6;

// Not built yet (its row is marked so).
struct RacingPenguin : dActor_c {
    ModelAnim model;
    P32<ActorState> stateRow;  // the current row of the state table
};

// The penguin's state seat: the twelve cells of its six rows in the image
// (key racing_penguin.states; host rows when the build gives none) written
// with their host entries, enter then tick by row, adjustment 0.
void racing_penguin_state_seat(StateTable<ActorState>& table);
inline constexpr char kRacingPenguinStateTable[] = "RacingPenguin";

// ---- The row ----

inline constexpr char kRacingPenguinProbe[] = "RACING_PENGUIN";

// One builder seats all 31 slots: the default base bodies (18-30 among them),
// the ov019 traps in 13 and 14, 12 refusing, 16 the census.
struct RacingPenguin_row : UnitRow {
    using cls = RacingPenguin;
    static constexpr UnitId ids[] = {{kProfileRacingPenguin, "RACING_PENGUIN", true}};
    using base = ActorRoot;
    using members = Members<&RacingPenguin::model>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov019";
    static constexpr const char* probe_name = kRacingPenguinProbe;
    static constexpr auto probe_model = &RacingPenguin::model;
    using module_data = RowModuleData<NoModule, FileList<kOv019Files>>;
    using states = States<ByRow<&RacingPenguin::stateRow>, ActorState, kRacingPenguinStates,
                          kRacingPenguinStateTable, SeatWith<&racing_penguin_state_seat>>;
    static constexpr Unbuilt unbuilt{"RacingPenguin",
                                     "[snow-slide] the racing penguin is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>, Returns<slot::OnPendingDestroy, false>>;
};
