// The giant form's entry for the objects that grant it (the mega mushroom's
// collect), a unit of its own so that a program standing in for it still
// links the rest of the Player.
#include "src/actors/common/one_up_mushroom_services.h"
#include "src/player/player.h"

void Player_BecomeGiant(Player* player) {
    if (player) player->BecomeGiant();
}
