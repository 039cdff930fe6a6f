// Stand-in for what the egg uses of a class not built yet: no egg answer of
// the slab king.

#include "seams/weak.h"
#include "src/actors/common/course_object_services.h"

WEAK void Smorv_OnEggHit(dActor_c*, dActor_c*) {}
