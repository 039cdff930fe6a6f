// Stand-ins for the star-marker actor (profile 180) until it is built: none is
// ever found live on the behaviour list, and its collect step does nothing.

#include "hal/sdat/sound_game_services.h"
#include "seams/weak.h"

WEAK bool star_marker_find_live(StarMarkerFound*) { return false; }
WEAK void cshim_StarMarker_Collect(void*) {}
