// The main step's animation advance: the Player's body animation step.
// (A unit of its own: the main step's tests stand in for it.)
#include "hal/boot/small_game_routines_services.h"
#include "src/player/player.h"

void player_advance_anim(void* player) { static_cast<Player*>(player)->AdvanceAnim(); }
