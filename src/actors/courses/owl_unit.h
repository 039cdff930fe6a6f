// The fortress course's owl module (ov094): the owl that carries the player,
// `TuwitTheOwl` ("TUWIT_THE_OWL", actor 234), and its hosting row. Calls the
// framework and the hosting toolkit below it.
//
// The owl's bodies and state routines belong to the class's own build; until
// it lands, the stand-ins in seams/fortress_objects.cpp answer.
//
// Start: the row's seat builder first runs the check of the owl's five state
// cells (once): each cell's enter and tick words must be the cartridge's,
// adjustments 0, else "FATAL: TuwitTheOwl state cell %d: ..." and abort; then
// each pair gets its host entry. Stop: nothing. State: the check's latch in a
// band of the console memory image. Game thread only.
#pragma once

#include "hosting/units/unit_cells.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u16 kProfileTuwitTheOwl = 234;
inline constexpr u32 kTuwitStateCells = 5;

struct TuwitTheOwl : dActor_c {
    ModelAnim model;  // the owl and its wing beats

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The routine of state pair `pair` (2 x cell + 0 enter, + 1 tick).
    s32 StateRoutine(u32 pair);
};

// The check of the owl's cells (tuwit.states against tuwit.state_words);
// once.
void TuwitTheOwl_CheckStateCells();
extern const UnitCellCheck kTuwitCells;

struct TuwitTheOwl_row : UnitRow {
    using cls = TuwitTheOwl;
    static constexpr UnitId ids[] = {{kProfileTuwitTheOwl, "TUWIT_THE_OWL", true}};
    using base = ActorRoot;
    using members = Members<&TuwitTheOwl::model>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov094";
    static constexpr char probe_name[] = "TUWIT_THE_OWL";
    static constexpr auto probe_model = &TuwitTheOwl::model;
    using prelude = Calls<&TuwitTheOwl_CheckStateCells>;
    using own = OwnSlots<MainSlots<TuwitTheOwl>, ProbedRender<&TuwitTheOwl::Render>>;
};
