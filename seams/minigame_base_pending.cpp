// Stand-ins for the minigame scene base's bodies while it is being built:
// construction installs the framework's table, the slots do nothing.

#include "seams/weak.h"
#include "src/minigames/framework/mg_base.h"

WEAK bool dScMgBase_c::BeforeInitResources() { return true; }
WEAK void dScMgBase_c::AfterInitResources(s32) {}
WEAK void dScMgBase_c::AfterCleanupResources(s32) {}
WEAK bool dScMgBase_c::BeforeBehavior() { return true; }
WEAK bool dScMgBase_c::BeforeRender() { return true; }
WEAK s32 dScMgBase_c::SyncResultsPanel() { return 1; }
WEAK s32 dScMgBase_c::IsPlaying() { return 1; }
// This and the three panel slots below are also defined weakly in seams/minigames.cpp; the linker
// accepts both only while neither is strong.
WEAK void dScMgBase_c::OnHitByMegaChar() {}
WEAK void dScMgBase_c::CloseResults() {}
WEAK void dScMgBase_c::ShowResultsPanel() {}
WEAK void dScMgBase_c::HideResultsPanel() {}
WEAK void dScMgBase_c::SetupSubScreenBg() {}
WEAK void dScMgBase_c::SetupMainScreenBg() {}
WEAK void dScMgBase_c::SetupScreens() {}
WEAK void dScMgBase_c::WriteBgTiles(s32, s32, s32, s32) {}
WEAK s32 dScMgBase_c::HasSpawnFlag() { return 0; }
WEAK void dScMgBase_c_Construct(dScMgBase_c* self, const MgBaseSeat& seat) { seat_bind(self, seat); }
// Destroys the object in place through its fBase_c base; the explicit destructor call does not
// itself release the storage.
WEAK void dScMgBase_c_Destroy(dScMgBase_c* self) { static_cast<fBase_c*>(self)->~fBase_c(); }
