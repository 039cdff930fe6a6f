// What the small game routines' body of the entrance state's main function
// reads of the Player: its per-state bytes (the mode byte is the entrance
// kind in mStep, the step byte the sub-step in mSubStep, the flag byte the
// state-dependent mEventFlag) and the entrance state's sub-step table, the
// seven {function, adjustment} pairs of the game's data. A unit of its own so
// that the routines' tests can feed their own bytes and table.
#include "hal/boot/small_game_routines_services.h"
#include "hosting/states/state_member_fn.h"
#include "src/player/player.h"
#include "src/player/player_data.h"

namespace {
constexpr u32 kEntranceSubSteps = 7;
}  // namespace

PlayerStepBytes player_step_bytes(void* player) {
    if (!player) return {0, 0, 0};
    const Player* p = static_cast<const Player*>(player);
    return {p->mStep, p->mSubStep, p->mEventFlag};
}

// The caller reads all seven pairs: a binding that holds fewer is no table.
const u32* player_step_table() {
    const auto table = data_table<const StateMemberFn>("player.entrance_steps");
    if (!table || table.count < kEntranceSubSteps) return nullptr;
    return &table.rows[0].function;
}
