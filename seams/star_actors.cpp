// Stand-ins for the power star's neighbours until they are built: no ice block
// holds a star.

#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "seams/weak.h"

WEAK void ice_block_hold_star(dActor_c*, dActor_c*) {}
