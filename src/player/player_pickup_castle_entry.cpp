// The pick-up as the castle's actors ask for it (a caught rabbit), a unit of
// its own so that a test program standing in for it keeps linking.
#include "src/actors/castle/castle_services.h"
#include "src/player/player.h"

s32 Player_TryBeginTalk(Player* player, dActor_c* actor) { return player && player->TryPickUp(actor) ? 1 : 0; }
