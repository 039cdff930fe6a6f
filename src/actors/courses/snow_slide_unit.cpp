// The racing penguin's state seat. The row (snow_slide.h) gives the factory,
// the seat builder and the module's data.
#include "hosting/units/unit_state_writes.h"
#include "src/actors/courses/snow_slide.h"

namespace {

// The hosted copies of the penguin's state routines: enter, then tick, of
// each row (the penguin is not built yet: each runs its idle routine).
template <u32 I> inline constexpr StateEntry* idle = &idle_cell<RacingPenguin_row, I>;
StateEntry* const kRacingPenguinEntries[2 * kRacingPenguinStates] = {
    idle<0>, idle<1>, idle<2>, idle<3>, idle<4>, idle<5>, idle<6>, idle<7>, idle<8>, idle<9>, idle<10>, idle<11>};

}  // namespace

void racing_penguin_state_seat(StateTable<ActorState>& table) {
    state_write_image_or_host<"racing_penguin.states">(table, kRacingPenguinEntries);
}
