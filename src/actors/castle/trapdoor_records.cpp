// The trapdoor's five state records: the host's own, and the seat that
// checks the image's records against the cartridge's and seats them.
#include <type_traits>

#include "hosting/states/state_mount_rows.h"
#include "platform/fatal.h"
#include "src/actors/castle/castle_states.h"
#include "src/actors/castle/trapdoor.h"

namespace {

using castle_states::entry;
using castle_states::pair_of;
using T = daObjC1_Trap_c;

// Each record by the console address the FATAL line names it with.
constexpr const char* kRecordNames[kTrapStates] = {"state 0 (0x02112a78)", "state 1 (0x02112a88)",
                                                   "state 2 (0x02112a80)", "state 3 (0x02112a98)",
                                                   "state 4 (0x02112a90)"};

StateMemberFn host_entry(u32 state) {
    switch (state) {
    case kTrapClosed: return pair_of(&entry<T, &T::TickClosed>);
    case kTrapSwinging: return pair_of(&entry<T, &T::TickSwinging>);
    case kTrapOpen: return pair_of(&entry<T, &T::TickOpen>);
    case kTrapClosing: return pair_of(&entry<T, &T::TickClosing>);
    default: return pair_of(&entry<T, &T::TickHeldOpen>);
    }
}

struct Records {
    StateMemberFn host[kTrapStates];
    StateMemberFn* in_use[kTrapStates];
    bool made;
    bool seated;
};
Records& records() {
    static Records r;
    if (!r.made) {
        for (u32 i = 0; i < kTrapStates; ++i) {
            r.host[i] = host_entry(i);
            r.in_use[i] = &r.host[i];
        }
        r.made = true;
    }
    return r;
}

}  // namespace

const StateMemberFn& trapdoor_state_record(u32 state) {
    Records& r = records();
    // The state field is the flap's own: one past the records runs nothing.
    static constexpr StateMemberFn kNone{0, 0};
    if (state >= kTrapStates) return kNone;
    return *r.in_use[state];
}

void trapdoor_record_seat() {
    Records& r = records();
    if (r.seated) return;
    r.seated = true;
    for (u32 i = 0; i < kTrapStates; ++i) r.in_use[i] = &r.host[i];
    const StateMountBuildKind* rows = state_mount_build_kind(kStateRecordKindNames[0]);
    if (!rows) return;  // no image records: the host's run
    if (rows->count != kTrapStates) fatal("trapdoor state records: the build's table gives %u rows, not 5", rows->count);
    for (u32 i = 0; i < kTrapStates; ++i) {
        const StateMountBuildRow& row = rows->rows[i];
        if (!row.home) fatal("trapdoor state record %u: the build's table names no cell", i);
        auto* cell = reinterpret_cast<StateMemberFn*>(row.home + row.offset);
        if (cell->function != row.rom_word || cell->adjustment != 0)
            fatal("FATAL: ov010 TRAP PMF source %s: the mount holds %08x/%u, the ROM's own record says %08x/0 -- WRONG BYTES\n",
                  kRecordNames[i], cell->function, static_cast<u32>(cell->adjustment), row.rom_word);
        *cell = r.host[i];
        r.in_use[i] = cell;
    }
}
