// The eel's state seat and the raft's set-up from its files. The rows
// (pirate_bay.h) give the factories, the seat builders and the modules' data.
#include "hosting/romdata/game_data.h"
#include "hosting/states/seat5_log.h"
#include "hosting/states/state_census.h"
#include "hosting/states/state_entries.h"
#include "hosting/units/unit_states.h"
#include "src/actors/courses/pirate_bay.h"

namespace {

// Enter of each row, then its tick counted in the state census under the
// state's number (the eel is not built yet: each runs its idle routine).
template <u32 I> inline constexpr auto kEelIdle = &idle_routine<Slitheron_row, Slitheron, I>;
StateEntry* const kSlitheronEntries[kSlitheronStateCells] = {
    state_forward<kEelIdle<0>>, state_counting_forward<0, kEelIdle<1>>,
    state_forward<kEelIdle<2>>, state_counting_forward<1, kEelIdle<3>>,
    state_forward<kEelIdle<4>>, state_counting_forward<2, kEelIdle<5>>,
    state_forward<kEelIdle<6>>, state_counting_forward<3, kEelIdle<7>>,
    state_forward<kEelIdle<8>>, state_counting_forward<4, kEelIdle<9>>,
};

}  // namespace

void slitheron_state_seat(StateTable<ActorState>& table) {
    state_seat_image_or_host<"slitheron.states", "slitheron.state_words">(
        {"FATAL: Slitheron source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"},
        table, kSlitheronEntries);
}

s32 ov016_Raft_InitResources(daObjKi_Ita_c* raft) {
    return raft->InitFromFiles(data_binding<const BgActorFiles>("pirate_bay.raft.files"));
}
