// Stand-ins for the system layer's display power and vertical-blank wait until
// they are built: the LCDs count as on, and the wait returns at once.

#include "seams/weak.h"
#include "src/stage/stage_services.h"

WEAK bool lcd_power_on_try() { return true; }
WEAK void vblank_wait() {}
