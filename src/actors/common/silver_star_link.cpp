// A star released by a block learns its marker (a unit of its own).
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"

void silver_star_link_marker(dActor_c* star, u32 marker_id) {
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return;
    static_cast<PowerStar*>(star)->markerId = marker_id;
}
