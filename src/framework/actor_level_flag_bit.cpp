// The actor's level flag-bit number as the C entries read it: its spawn slot,
// the bit of the level part's flag set that keeps it from coming back. The
// entries hold the number in a signed byte, so a slot outside 0..127 (and the
// -1 of an actor spawned outside the level's list) gives no bit. A block saves
// its death in the level part when the level placed it (it has a spawn slot).
#include "hosting/framework/framework_services.h"
#include "src/actors/common/spawn_services.h"
#include "src/framework/actor.h"

s8 dactor_level_flag_bit(const dActor_c* actor) {
    if (!actor || actor->spawnSlot < 0 || actor->spawnSlot > 127) return -1;
    return static_cast<s8>(actor->spawnSlot);
}

bool actor_saves_death(const dActor_c* actor) { return actor && actor->spawnSlot >= 0; }
