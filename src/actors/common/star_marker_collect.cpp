// The C entry of the marker's collect step (a unit of its own).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

void cshim_StarMarker_Collect(void* marker) {
    if (marker) static_cast<StarMarker*>(marker)->Collect();
}
