// Stand-ins for the power star's neighbours until they are built: no actor is
// a star marker, the versus star order has no current entry, the water surface
// is the level-start word and no floor is steep.

#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "seams/weak.h"

WEAK bool star_marker_fields(dActor_c*, StarMarkerFields*) { return false; }
WEAK u8 vs_star_order_current() { return 0xFF; }
WEAK fx32& shared_water_surface() {
    static fx32 height = fx32(0x80000000u);
    return height;
}
WEAK fx32 steep_floor_threshold() { return 0; }
// The touch of a player and the versus star's rule (their classes' own
// collection rows are not built yet): nothing happens.
WEAK void PowerStar::CheckTouched(PowerStar*) {}
WEAK void PowerStar::StepVersusStar(PowerStar*) {}
