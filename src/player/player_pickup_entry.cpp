// The pick-up's C entry, which the game's other actors call as the player's
// talk start (its answer reduced to a truth value).
#include "src/actors/common/shell_services.h"
#include "src/player/player.h"

s32 cshim_Player_TryBeginTalk(Player* player, dActor_c* actor) { return Player::TryPickUp(player, actor) ? 1 : 0; }
