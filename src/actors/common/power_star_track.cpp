// The star's fields that filing it in the tracked-object table reads and
// writes (a unit of its own: a program with a recording star links without it).
#include "src/actors/common/power_star.h"
#include "src/actors/enemy/enemy_services.h"

bool power_star_track_fields(dActor_c* star, StarTrackFields* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->trackSlot, &s->lookMode, u8(s->starFlags), u8(s->kind), s->starId, u8(s->state)};
    return true;
}
