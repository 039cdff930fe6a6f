// The marker's collect step by the marker's address; null does nothing (a unit of its own).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

void star_marker_collect(void* marker) {
    if (marker) static_cast<StarMarker*>(marker)->Collect();
}
