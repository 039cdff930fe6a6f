// Stand-ins for the pause menu until it is built: it is never open and no
// host menu holds the game.

#include "frontend/menu/menu_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"

WEAK bool pause_menu_open() { return false; }
WEAK bool host_menu_hold() { return false; }

WEAK bool pause_state_view(bool*, int*) { return false; }

// The pause menu's own steps do nothing: it never opens a page.
WEAK void Pause_Open() {}
WEAK void Pause_Step() {}
WEAK void Pause_Close() {}
WEAK void Pause_DrawSprites() {}
WEAK void Pause_StopMusicForMatchEnd() {}
