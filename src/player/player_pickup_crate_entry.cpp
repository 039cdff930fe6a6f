// The pick-up as the course objects ask for it (a touched crate), a unit of
// its own so that a test program standing in for it keeps linking.
#include "src/actors/common/course_object_services.h"
#include "src/player/player.h"

bool Player_TryPickUp(Player* player, dActor_c* actor) { return player && player->TryPickUp(actor) != 0; }
