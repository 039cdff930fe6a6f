// The NUMBER's link to the player it rides on (a unit of its own, so that test programs
// that record the link still link).
#include "src/actors/common/number.h"
#include "src/actors/common/spawn_services.h"
#include "src/player/player.h"

namespace {
constexpr u16 kProfileNumber = 330;
}  // namespace

void number_link_player(dActor_c* number, Player* player) {
    if (!number || number->profileId != kProfileNumber || !player) return;
    static_cast<Number*>(number)->linkId = player->serialId;
}
