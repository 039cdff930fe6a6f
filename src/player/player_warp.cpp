// The debug menu's warp: the player put down at a place, facing an angle, at
// rest (the last frame's position is the new one, so nothing sweeps the way
// between).
#include "src/player/player_warp.h"

#include "src/framework/actor.h"

void player_warp_to(void* player, s32 x, s32 y, s32 z, s16 angle) {
    auto* actor = static_cast<dActor_c*>(player);
    if (!actor) return;
    actor->position = {x, y, z};
    actor->prevPosition = actor->position;
    actor->rotation[1] = static_cast<u16>(angle);
    actor->motionAngle[1] = static_cast<u16>(angle);
    actor->horzSpeed = 0;
    actor->velocity = {0, 0, 0};
}
