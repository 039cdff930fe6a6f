// What the NUMBER's spawner gives it: the frames it waits before it shows and
// hops (a unit of its own, so that test programs that record the link still
// link).
#include "src/actors/common/number.h"
#include "src/actors/common/spawn_services.h"

namespace {
constexpr u16 kProfileNumber = 330;
}  // namespace

void number_display_set(dActor_c* number, u32 value) {
    if (!number || number->profileId != kProfileNumber) return;
    static_cast<Number*>(number)->delay = static_cast<u16>(value);
}
