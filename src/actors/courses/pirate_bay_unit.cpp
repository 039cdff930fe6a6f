// The pirate-bay modules' once blocks (ov016, ov017), their file references
// and the eel's state seat. The rows (pirate_bay.h) give the factories and
// seat builders.
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/seat5_log.h"
#include "hosting/states/state_census.h"
#include "hosting/states/state_entries.h"
#include "hosting/units/unit_states.h"
#include "src/actors/courses/module_file_refs.h"
#include "src/actors/courses/pirate_bay.h"

namespace {

struct PirateBayModules {
    u32 ov016_once;
    u32 ov017_once;
    ModuleFileRefs<kOv016FileCount> ov016;
    ModuleFileRefs<kOv017FileCount> ov017;
};
VX_IMAGE_BAND_OBJECT(PirateBayModules, vornax_band_pirate_bay_modules, 352);

// ov016's five static initialisers, in the module's order: the eel (model and
// three animations), the pillar, the two ships, the box and the raft.
struct Run {
    u32 first, count;
};
constexpr Run kOv016Runs[5] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}};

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

u32& ov016_once_flag() { return vornax_band_pirate_bay_modules.ov016_once; }
u32& ov017_once_flag() { return vornax_band_pirate_bay_modules.ov017_once; }

void ov016_unit_init() {
    PirateBayModules& m = vornax_band_pirate_bay_modules;
    if (m.ov016_once) return;
    m.ov016_once = 1;
    for (const Run& r : kOv016Runs) module_file_refs_make(m.ov016, kOv016Files, r.first, r.count);
    seat5_log_register();
}

void ov017_unit_init() {
    PirateBayModules& m = vornax_band_pirate_bay_modules;
    if (m.ov017_once) return;
    m.ov017_once = 1;
    module_file_refs_make(m.ov017, kOv017Files, 0, kOv017FileCount);
}

SharedFilePtr* ov016_file(u16 file) {
    PirateBayModules& m = vornax_band_pirate_bay_modules;
    return m.ov016_once ? module_file_ref(m.ov016, kOv016Files, file) : nullptr;
}

SharedFilePtr* ov017_file(u16 file) {
    PirateBayModules& m = vornax_band_pirate_bay_modules;
    return m.ov017_once ? module_file_ref(m.ov017, kOv017Files, file) : nullptr;
}

void slitheron_state_seat(StateTable<ActorState>& table) {
    state_seat_image_or_host<"slitheron.states", "slitheron.state_words">(
        {"FATAL: Slitheron source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"},
        table, kSlitheronEntries);
}

s32 ov016_Raft_InitResources(daObjKi_Ita_c* raft) {
    return daObjKi_Ita_c::InitFromFiles(raft, data_binding<const BgActorFiles>("pirate_bay.raft.files"));
}
