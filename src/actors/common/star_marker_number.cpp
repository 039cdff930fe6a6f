// The marker's star number as the blocks and secrets read it (a unit of its own).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

u8 star_marker_star_number(dActor_c* marker) {
    if (!marker || marker->profileId != kProfileStarMarker) return 0xFF;
    return static_cast<StarMarker*>(marker)->starNumber;
}
