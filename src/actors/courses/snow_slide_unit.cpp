// The racing penguin's state seat. The row (snow_slide.h) gives the factory,
// the seat builder and the module's data.
#include "hosting/units/unit_state_writes.h"
#include "src/actors/courses/snow_slide.h"

namespace {

// The hosted copies of the penguin's state routines: enter, then tick, of
// each row.
StateEntry* const kRacingPenguinEntries[2 * kRacingPenguinStates] = {
    state_forward<&RacingPenguin::EnterWait>,      state_forward<&RacingPenguin::TickWait>,
    state_forward<&RacingPenguin::EnterChallenge>, state_forward<&RacingPenguin::TickChallenge>,
    state_forward<&RacingPenguin::EnterStart>,     state_forward<&RacingPenguin::TickStart>,
    state_forward<&RacingPenguin::EnterRace>,      state_forward<&RacingPenguin::TickRace>,
    state_forward<&RacingPenguin::EnterFinish>,    state_forward<&RacingPenguin::TickFinish>,
    state_forward<&RacingPenguin::EnterResult>,    state_forward<&RacingPenguin::TickResult>,
};

}  // namespace

void racing_penguin_state_seat(StateTable<ActorState>& table) {
    state_write_image_or_host<"racing_penguin.states">(table, kRacingPenguinEntries);
}
