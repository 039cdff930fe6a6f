// The rows of the minigame framework's pieces not built yet, each marked
// unbuilt: the pause panel (with its settings sub-panel and the scene base's
// slots that open, close and show it), the flow holder, the messages, the
// effects, and the two 3D bases' own tables. Built code calls their methods by
// name (the scene base, the seated tables and pairs, the menu, the results
// probes), so each method is an idle member of its piece's row
// (mg_unbuilt.cpp, mg_results_panel.cpp): it notes "<piece>::<method>" once
// and answers as the piece's absence does. None is hosted on its own (the rows
// list no id). Building a piece is writing its methods there and clearing its
// row's mark; its row then moves into the piece's header.
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"
#include "src/minigames/framework/mg_base.h"

// The pause panel: it never opens (the results panel neither), no settings
// icon is made, no ducked music is given back.
struct MgPausePanel_row : UnitRow {
    static constexpr Unbuilt unbuilt{"MgPausePanel"};
};
// The flow holder: no flow state runs.
struct dMgState_c_row : UnitRow {
    using cls = dMgState_c;
    static constexpr Unbuilt unbuilt{"dMgState_c"};
};
// The messages: none is shown.
struct MgMessages_row : UnitRow {
    static constexpr Unbuilt unbuilt{"MgMessages"};
};
// The effects: none is shown.
struct MgEffects_row : UnitRow {
    static constexpr Unbuilt unbuilt{"MgEffects"};
};
// The single-screen and dual-screen 3D bases: their own tables have no rows
// yet; the dual-screen base holds no latch for the menu to clear.
struct dScMgSingle3DBase_c_row : UnitRow {
    static constexpr Unbuilt unbuilt{"dScMgSingle3DBase_c"};
};
struct dScMgD3DBase_c_row : UnitRow {
    static constexpr Unbuilt unbuilt{"dScMgD3DBase_c"};
};
