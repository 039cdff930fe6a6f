// What a power star tells an ice block by name, idle while the class is not
// built: no block keeps an encased star.
#include "src/actors/courses/ice_block.h"

#include "src/actors/common/star_services.h"

void ice_block_hold_star(dActor_c*, dActor_c*) { unbuilt_member<IceBlock_row, "HoldStar">(); }
