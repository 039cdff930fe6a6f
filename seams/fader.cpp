// Stand-ins for what is left of the faders' start-up: the display fade mode
// changes nothing.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK void display_fade_mode_set(u32) {}
