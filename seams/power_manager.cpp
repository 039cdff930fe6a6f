// Stand-ins for the power manager's backlight until it is built: the backlight
// stays on.

#include "seams/weak.h"
#include "src/pause/pause_services.h"

WEAK void Backlight_Set(bool) {}
WEAK bool Backlight_IsOn() { return true; }
