// Stand-ins for the scenes' display fade and brightness routines until they
// are built: no fade mode is taken and the brightness is left as it is.

#include "hal/level/harness_probes.h"
#include "seams/weak.h"

WEAK void DisplayFadeMode(u32) {}
WEAK void DisplayFadeModeSub(u32) {}
WEAK void DisplayBrightness(s32) {}
