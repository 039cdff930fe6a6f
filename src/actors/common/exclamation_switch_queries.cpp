// What the switch-activated bricks read of a switch (a unit of its own: the
// bricks' tests stand in for it).
#include "src/actors/common/exclamation_switch.h"
#include "src/framework/brick_block.h"

// What the switch-activated bricks read of a switch: its event bit (an
// exclamation switch's; -1 for a star switch) and its two timers.
int exclamation_switch_number(const dActor_c* a) {
    const auto* s = static_cast<const ExclamationSwitch*>(static_cast<const dBgActor_c*>(a));
    return s->profileId == kProfileExclamationSwitch ? int(s->eventBit) : -1;
}
void exclamation_switch_timers(const dActor_c* a, s32* first, s32* second) {
    const auto* s = static_cast<const ExclamationSwitch*>(static_cast<const dBgActor_c*>(a));
    *first = s->duration;
    *second = s->counter;
}

