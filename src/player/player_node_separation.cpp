// The hit-cylinder pass's separation of a player from a node it pushed into:
// only an actor that is a PLAYER separates. Its own unit, so that a program
// can stand in for it.
#include "src/player/player.h"
#include "src/stage/stage_services.h"

void Player_SeparateOnNodeById(u32 unique_id, dCc_c*) {
    dActor_c* actor = dActor_c::FindWithUniqueId(unique_id);
    if (actor && actor->profileId == kPlayerProfileId) static_cast<Player*>(actor)->SeparatePlayersOnNode();
}
