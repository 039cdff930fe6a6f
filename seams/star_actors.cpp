// Stand-ins for the power star's neighbours until they are built: no actor is
// a star marker, and the versus star order has no current entry.

#include "src/actors/common/star_services.h"
#include "seams/weak.h"

WEAK bool star_marker_fields(dActor_c*, StarMarkerFields*) { return false; }
WEAK u8 vs_star_order_current() { return 0xFF; }
