// The first marker that holds a star, for the sound probes (a unit of its own).
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/star_services.h"

bool star_marker_find_live(StarMarkerFound* out) {
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileStarMarker, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileStarMarker, a)) {
        StarMarker* m = static_cast<StarMarker*>(a);
        if (m->mode == kMarkerPlain) continue;
        *out = {m, m->mode, {m->position.x, m->position.y, m->position.z},
                {m->cameraPosition.x, m->cameraPosition.y, m->cameraPosition.z}};
        return true;
    }
    return false;
}
