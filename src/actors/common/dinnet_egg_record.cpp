// The egg's record the shared break reads: a unit of its own, so that a test
// with records of its own can stand in for it without the egg's class.
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/common/spawn_services.h"
#include "src/player/player.h"

bool dinnet_egg_record(dActor_c* egg, EggRecord* out) {
    if (!egg || egg->profileId != kDinnetEggId) return false;
    auto* e = static_cast<DinnetEgg*>(egg);
    *out = {&e->variantBits, &e->stage, e->rewarded, &e->slotIndex, &e->broken, e->owner.get()};
    return true;
}
