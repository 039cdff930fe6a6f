// Stand-ins for the minigame framework and menu until they are built.

#include "hal/level/level_services.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/minigame_module_seats.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_base_services.h"
#include "src/minigames/framework/mg_results_probes.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/minigames/menu/mg_menu_services.h"
#include "src/twod/twod_game_services.h"


// The dual-screen minigame base's latch the menu clears: no such base yet.
WEAK void MgDual3DClearLatch() {}


// The results probes' work on a live minigame: nothing is dispatched or watched.
WEAK void mg_results_probe_dispatch(int, u32) {}
WEAK void mg_results_watch_line(int, int, u32) {}

// The scene base's calls of the framework's pieces not built yet: the pause
// panel never opens, no flow state runs, no message or effect is shown.
WEAK void dMgPsOpt_c_Construct(dMgPsOpt_c*) {}
WEAK void dMgPsOpt_c_DestroyIcon(dMgPsOpt_c*, int) {}
WEAK void MgPanelRun(dScMgBase_c*) {}
WEAK void MgPanelDraw(dScMgBase_c*) {}
WEAK void MgRestoreDuckedMusic() {}
WEAK void MgFlowTick(dMgState_c*) {}
WEAK void MgFlowDraw(dMgState_c*) {}
WEAK void MgResetMessagePlacement() {}
WEAK void MgLoadMessageGraphics() {}
WEAK void MgFreeMessageGraphics() {}
WEAK void MgHideAllMessages() {}
WEAK void MgTickMessages() {}
WEAK void MgDrawMessages() {}
WEAK void MgTickEffects() {}
WEAK void MgDrawEffects() {}

// The scene base's slots of the pause panel: the panel does not open or close
// and its display is left as it is.
WEAK void dScMgBase_c::OnHitByMegaChar() {}
WEAK void dScMgBase_c::CloseResults() {}
WEAK void dScMgBase_c::ShowResultsPanel() {}
WEAK void dScMgBase_c::HideResultsPanel() {}
