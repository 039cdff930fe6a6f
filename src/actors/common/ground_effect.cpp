// The enemy base's ground effect at an actor's feet, for the Player's code.
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/actor.h"

void spawn_ground_effect(dActor_c* actor, u32 snap) {
    Vec3 at = actor->position;
    dEnemyBase_c::EffectAtGround(&at, snap != 0);
}
