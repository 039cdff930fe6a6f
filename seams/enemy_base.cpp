// Stand-ins for what the enemy and cap-enemy bases use of services not built
// yet: the Player's action byte.

#include "seams/weak.h"
#include "src/actors/enemy/enemy_services.h"

// The Player's record keeps no action parameter byte yet.
WEAK u8* player_action_param_byte(Player*) { return nullptr; }
