// The star's fields as the star switch and the red coins read them (a unit of
// its own: a program with a recording star links without it).
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"

bool power_star_record(dActor_c* star, PowerStarRecord* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->starFlags, &s->scaleTimer, &s->starId, &s->state, &s->trackSlot};
    return true;
}
