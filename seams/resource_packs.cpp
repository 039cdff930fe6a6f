// Stand-in for the resource packs' menu theme until pack.lua is read: no
// enabled pack declares one, so the menu keeps its stock look.

#include "frontend/menu/menu_theme.h"
#include "seams/weak.h"

WEAK bool respack_menu_theme(PackMenuTheme*) { return false; }
