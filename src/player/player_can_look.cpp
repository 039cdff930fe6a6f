// Whether the player may enter the ZUMEL camera's look-around mode: it is
// standing still (on the ground, under control, not in the giant form and
// slower than 1.0 either way). A unit of its own so that the input's tests
// can choose the answer.
#include "src/player/player_host_helpers.h"
#include "src/player/player_host_views.h"

bool player_can_look(void* player) { return player_is_standing_still(static_cast<const Player*>(player)); }
