// The marker's fields that its power star reads and writes (a unit of its own:
// a program with a recording marker links without it).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

bool star_marker_fields(dActor_c* marker, StarMarkerFields* out) {
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->collector, &m->delayTimer, &m->mode, &m->starNumber, &m->startState, &m->flags};
    return true;
}
