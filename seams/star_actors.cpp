// Stand-ins for the power star's neighbours until they are built: no ice block
// holds a star, and no digit images are bound, stepped or given back.

#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "seams/weak.h"

WEAK void ice_block_hold_star(dActor_c*, dActor_c*) {}
WEAK void number_bind_digits(bool, Model*, TextureSequence*, u32) {}
WEAK void number_step_digits(TextureSequence*) {}
WEAK void number_release_style(bool) {}
