// Stand-ins for what is left of the faders' start-up: the display fade mode
// changes nothing.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"


// The versus respawn's fade does not run yet.
WEAK void respawn_fade(bool) {}
