// Whether a host menu (the pause menu, or the debug menu) holds the game.
#include "frontend/menu/pause_menu.h"

namespace {
bool g_hold = false;
}  // namespace

bool host_menu_hold() { return g_hold; }
void host_menu_hold_set(bool on) { g_hold = on; }
