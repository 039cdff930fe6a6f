// The base-slot templates: the inherited words of an actor seat, written before
// the class's own. Neither writes slots 0, 3, 6, 9, 16, 17 or 31; the actor
// template leaves slot 12 as well, and so does the level-common set.
//
// | slot | actor template            | default template           |
// | 1    | dActor_c's, low byte      | same                       |
// | 2, 4, 7 | dActor_c's             | same                       |
// | 5    | fBase_c's                 | same                       |
// | 8, 11 | empty                    | same                       |
// | 10   | actor_before_render       | object_distance_gate       |
// | 12   | -                         | returns 0                  |
// | 13, 14 | unhosted_slot_trap      | base_slot_trap (not linked)|
// | 15, 20 | returns 1               | same                       |
// | 18   | returns 0                 | same                       |
// | 19   | dActor_c's, returns 0     | same                       |
// | 21-28 | returns 0                | same                       |
// | 29, 30 | dActor_c's              | same                       |
// The level-common set is the default template with unhosted_slot_trap in 13
// and 14 and slot 12 left to the class.
#pragma once

#include "hosting/seats/slots.h"

ActorSeat& actor_base_template(ActorSeat& table);
BgActorSeat& actor_base_template(BgActorSeat& table);
PathLiftSeat& actor_base_template(PathLiftSeat& table);
ActorSeat& default_base_template(ActorSeat& table);
BgActorSeat& default_base_template(BgActorSeat& table);
PathLiftSeat& default_base_template(PathLiftSeat& table);
ActorSeat& level_common_base_set(ActorSeat& table);
BgActorSeat& level_common_base_set(BgActorSeat& table);

// The dBgActor_c slot-31 entry: runs dBgActor_c's slot-31 method, returns 0.
s32 dbgactor_slot31_entry(void* actor);
