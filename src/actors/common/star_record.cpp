// The star's link fields as the shared spawn helpers and the versus rules read
// them (a unit of its own: a program with a recording star links without it).
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"

bool star_record(dActor_c* star, StarRecord* out) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return false;
    PowerStar* s = static_cast<PowerStar*>(star);
    *out = {&s->markerId, &s->state};
    return true;
}
