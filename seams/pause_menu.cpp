// Stand-ins for the host's pause menu until it is built: it is never open and
// no host menu holds the game.

#include "frontend/menu/menu_services.h"
#include "seams/weak.h"

WEAK bool pause_menu_open() { return false; }
WEAK bool host_menu_hold() { return false; }
