// The enemy base (dEnemyBase_c): the actor base the game's enemies share. Its
// ground effect helper lives with the collision checkers it runs
// (src/collision/enemy_ground_effect.cpp); the enemies' own fields and steps
// come with the enemies.
//
// Start: none. Stop: none. State: the actor's own fields. Game thread only.
#pragma once

#include "src/framework/actor.h"
#include "src/framework/fx_math.h"

struct dEnemyBase_c : dActor_c {
    // The dust effect at the ground under a point: with `snap` the point drops
    // to the floor found from 50 units above it (when there is one); it is
    // then raised by 40 units and effect 178 is started there. The point is
    // changed in place.
    static void EffectAtGround(Vec3* point, bool snap);
};
