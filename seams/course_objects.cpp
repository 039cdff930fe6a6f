// Stand-ins for what the crate, the fireball, the egg and the change room use
// of services not built yet: no throw power and no untouchable player, no
// wobble, no owner egg state (the fade byte 31: fully
// shown, never pinned), no egg answer of the slab king and no area
// announcement.

#include "seams/weak.h"
#include "src/actors/common/course_object_services.h"

WEAK u32 Player_ThrowPower(const Player*) { return 0; }
WEAK bool Player_IsUntouchable(const Player*) { return false; }
WEAK EggOwnerView egg_owner_view(const Player*) { return {31, 0, false, false, false, nullptr}; }
WEAK void Smorv_OnEggHit(dActor_c*, dActor_c*) {}
WEAK void Player_AnnounceAreaChange(Player*, s8) {}
