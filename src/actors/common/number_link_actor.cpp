// The NUMBER's link to the actor it rides on (a unit of its own, so that test programs
// that record the link still link).
#include "src/actors/common/number.h"
#include "src/actors/common/spawn_services.h"
#include "src/player/player.h"

namespace {
constexpr u16 kProfileNumber = 330;
}  // namespace

void number_link_actor(dActor_c* number, u32 serial_id, fx32 height) {
    if (!number || number->profileId != kProfileNumber) return;
    Number* n = static_cast<Number*>(number);
    n->linkId = serial_id;
    n->linkOffset = height;
}
