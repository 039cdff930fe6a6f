// The change test's C entry, which the cap and the shared eating bodies ask.
#include "src/player/player.h"

u32 cshim_Player_IsChangingCharacter(Player* player) { return Player::IsChangingCharacter(player) ? 1 : 0; }
