// The players' contact step asks state sync first: a hit between two
// players of an online session is resolved on the victim's console.

#include "hal/online/state_sync.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

bool online_combat_claims_contact(Player* player, Player* other) {
    return sync_record_hit(player->mPlayerNo, other->mPlayerNo, player->mBodyCyl.hitFlags) != 0;
}
