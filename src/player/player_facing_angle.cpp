// What the host camera modes and the statistics overlay read of the player:
// its facing, the y of its rotation (16-bit angle units). A unit of its own so
// that the overlay's and the input's tests can choose the angle.
#include "src/player/player.h"
#include "src/player/player_host_views.h"

u16 player_facing_angle(void* player) { return player ? static_cast<const Player*>(player)->rotation[1] : 0; }
