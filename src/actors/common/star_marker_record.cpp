// The marker's link record as the shared spawn helpers read it (a unit of its own).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

bool star_marker_record(dActor_c* marker, StarMarkerRecord* out) {
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->linkedStar, &m->startState, &m->linkedStarSlot, &m->mode, &m->flags};
    return true;
}
