// The haunted house's chair (HauntedChair, "HAUNTED_CHAIR" 326, level 12) and
// its hosting row. Calls the framework, the files and the hosting toolkit
// below it.
//
// The chair's bodies belong to the class's own build; until it lands, its row
// is marked unbuilt (the chair stands still and is not drawn).
//
// Start: the chair's seat builder runs its once block (its row's module data:
// the static initialiser's reference of the chair's model, file 720). Stop:
// the reference is given back through the game's destructor chain at exit.
// State: the once flag and the reference (in the image). Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/castle/bird.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct SharedFilePtr;

inline constexpr u16 kProfileHauntedChair = 326;
inline constexpr u16 kHauntedChairModelFile = 720;

struct HauntedChair : dActor_c {
    Model model;
};

inline constexpr char kHauntedChairProbe[] = "HAUNTED_CHAIR";

// The generic trap form in 13 and 14, the census in 16.
struct HauntedChair_row : UnitRow {
    using cls = HauntedChair;
    static constexpr UnitId ids[] = {{kProfileHauntedChair, "HAUNTED_CHAIR", true}};
    using base = ActorRoot;
    using members = Members<&HauntedChair::model>;
    static constexpr const char* probe_name = kHauntedChairProbe;
    static constexpr auto probe_model = &HauntedChair::model;
    using module_data = RowModuleData<NoModule, FileNumbers<kHauntedChairModelFile>>;
    static constexpr Unbuilt unbuilt{"HauntedChair",
                                     "[haunted-chair] the haunted chair is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<>>;
};
