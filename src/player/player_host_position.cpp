// The host's read and write of a Player's position. A unit of its own, so that
// a test that places a player itself does not link the reports.
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/player/player.h"

void player_position_get(void* player, s32* x, s32* y, s32* z) {
    const Vec3 at = player ? static_cast<const Player*>(player)->position : Vec3{0, 0, 0};
    *x = at.x;
    *y = at.y;
    *z = at.z;
}

void player_position_set(void* player, s32 x, s32 y, s32 z) {
    if (player) static_cast<Player*>(player)->position = Vec3{x, y, z};
}
