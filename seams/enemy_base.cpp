// Stand-ins for what the enemy and cap-enemy bases use of services not built
// yet: an extra flag byte of 0.

#include "seams/weak.h"
#include "src/actors/enemy/enemy_services.h"

WEAK u8 actor_extra_flags(const dActor_c*) { return 0; }
// The cap in the world: no powers given and a pick-up pose that reports
// nothing yet.
WEAK void Player_GivePowerA(Player*, u16) {}
WEAK void Player_GivePowerB(Player*, u16) {}
WEAK s32 Player_PickupReport(Player*) { return 0; }
// The shared enemy routines: no player attacks.
WEAK bool Player_IsAttacking(const Player*) { return false; }
// The Player's record keeps no action parameter byte yet.
WEAK u8* player_action_param_byte(Player*) { return nullptr; }
