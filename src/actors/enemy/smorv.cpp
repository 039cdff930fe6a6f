// What the slab is told by name, idle while the class is not built: the king
// gives no answer to an egg, a crushing slab is not told its crush hit.
#include "src/actors/enemy/smorv.h"

#include "src/actors/common/course_object_services.h"
#include "src/player/player_services.h"

void Smorv_OnEggHit(dActor_c*, dActor_c*) { unbuilt_member<Smorv_row, "OnEggHit">(); }
void crusher_hit_set(dActor_c*) { unbuilt_member<Smorv_row, "CrushHit">(); }
