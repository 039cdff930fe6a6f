// The marker's mode and flag bytes as the red coins read them (a unit of its
// own: a program with a recording marker links without it).
#include "src/actors/common/coin_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_marker.h"

bool star_marker_bytes(dActor_c* marker, StarMarkerBytes* out) {
    if (!marker || marker->profileId != kProfileStarMarker) return false;
    StarMarker* m = static_cast<StarMarker*>(marker);
    *out = {&m->mode, &m->flags, m->starNumber};
    return true;
}
