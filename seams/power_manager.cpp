// Stand-ins for the power manager's backlight until it is built: the backlight
// stays on.

#include "seams/weak.h"
#include "src/pause/pause_services.h"
#include "src/scenes/scenes_services.h"

WEAK void Backlight_Set(bool) {}
WEAK bool Backlight_IsOn() { return true; }

// The screens' power requests are accepted and change nothing.
WEAK s32 Power::Request(u32, u32) { return 0; }
