// The volcano rock's state seat. The rows (lava_course.h) give the factories,
// the seat builders and the module's data.
#include "hosting/units/unit_state_writes.h"
#include "src/actors/courses/lava_course.h"

namespace {

// The module's routine table of the rock's one row: fly enter, fly tick (the
// rock is not built yet: both run its idle routine).
StateEntry* const kVolcanoFireRoutines[2 * kVolcanoFireStates] = {&idle_cell<daObj_volcanoCannon_c_row, 0>,
                                                                   &idle_cell<daObj_volcanoCannon_c_row, 1>};

}  // namespace

void volcano_fire_state_seat(StateTable<ActorState>& table) {
    state_write_image_or_host<"volcano_fire.states">(table, kVolcanoFireRoutines);
}
