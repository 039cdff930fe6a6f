// Where the Player keeps the action parameter byte that the enemies set when
// Dinnet swallows them (Player_SetActionParam): the egg kind byte, whose bits
// the next egg's parameter carries shifted by four (the coins in bits 2-5, the
// common enemy files at 0x40, a star slot at 0x80; the spit adds the egg's own
// kind in bits 0-1). A unit of its own so that the helpers' tests can keep
// their own byte.
#include "src/actors/enemy/enemy_services.h"
#include "src/player/player.h"

u8* player_action_param_byte(Player* player) { return player ? &player->mEggKind : nullptr; }
