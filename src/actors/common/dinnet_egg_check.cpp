// The egg's record check: every half of the egg's four state rows carries the
// adjustment word 0 (the plain arm of a member-function pair). The actor
// overlays run it before their first mount; the egg's seat proves each half
// with it. A unit of its own, so that the overlays' mount does not bring in
// the egg's class.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/states/state_services.h"
#include "platform/fatal.h"
#include "src/actors/common/dinnet_egg.h"
#include "hosting/units/unit_states.h"

void dinnet_egg_adjustment_check(const StateMemberFn& half, u32 index) {
    if (half.adjustment == 0) return;
    char label[32];
    std::snprintf(label, sizeof label, "state %u %s", index / 2, index % 2 ? "main" : "enter");
    fatal("FATAL: DinnetEgg %s: adjustment word is %d, the ROM's own table says 0 -- that is the VIRTUAL arm and no measurement covers it\n",
          label, half.adjustment);
}

void actor_egg_record_check() {
    const DataTable<ActorState> image = data_table<ActorState>("egg.states");
    if (image.count < kDinnetEggStateRows) return;
    for (u32 i = 0; i < 2 * kDinnetEggStateRows; ++i) dinnet_egg_adjustment_check(state_cell(image.rows, i), i);
}
