// The burrowing mole's six state records: the host's own, and the seat that
// checks the image's records against the cartridge's and seats them.
#include "hosting/states/state_mount.h"
#include "hosting/states/state_mount_rows.h"
#include "platform/fatal.h"
#include "src/actors/castle/castle_states.h"
#include "src/actors/castle/tunno_mole.h"

namespace {

using castle_states::entry;
using M = TunnoMole;

constexpr StateEntry* kEntries[kMoleStates] = {&entry<M, &M::GatherPartners>, &entry<M, &M::Underground>,
                                               &entry<M, &M::Emerge>,         &entry<M, &M::Throw>,
                                               &entry<M, &M::Duck>,           &entry<M, &M::Hide>};

// `in_use` points each state at the record that lookups return: first the entry in `host`, later
// the image's own cell. Readers go through the pointer, so the switch needs nothing from them.
struct Records {
    StateMemberFn host[kMoleStates];
    StateMemberFn* in_use[kMoleStates];
    bool made;
    bool seated;
};
Records& records() {
    static Records r;
    // The static starts out zeroed, so the first call builds the host pairs and points every state
    // at them.
    if (!r.made) {
        for (u32 i = 0; i < kMoleStates; ++i) {
            r.host[i] = castle_states::pair_of(kEntries[i]);
            r.in_use[i] = &r.host[i];
        }
        r.made = true;
    }
    return r;
}

}  // namespace

const StateMemberFn& tunno_mole_state_record(u32 state) {
    static constexpr StateMemberFn kNone{0, 0};
    // The result is a reference, so a state of 6 or more gets a static zero pair that outlives the
    // call.
    if (state >= kMoleStates) return kNone;
    return *records().in_use[state];
}

void tunno_mole_record_seat() {
    Records& r = records();
    if (r.seated) return;
    // Marked before the table is looked up, so a call that finds no table also counts as the one
    // run.
    r.seated = true;
    const StateMountBuildKind* rows = state_mount_build_kind(kStateRecordKindNames[1]);
    if (!rows) return;  // no image records: the host's run
    if (rows->count != kMoleStates) fatal("TunnoMole state records: the build's table gives %u rows, not 6", rows->count);
    StatePlainRow plain[kMoleStates];
    StateMemberFn* cells[kMoleStates];
    for (u32 i = 0; i < kMoleStates; ++i) {
        const StateMountBuildRow& row = rows->rows[i];
        if (!row.home) fatal("TunnoMole state record %u: the build's table names no cell", i);
        cells[i] = reinterpret_cast<StateMemberFn*>(row.home + row.offset);
        plain[i] = {cells[i], row.rom_word, state_host_entry(kEntries[i])};
    }
    state_mount_plain(
        {"FATAL: TunnoMole state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"},
        plain, kMoleStates);
    // Done last: until the six rows have gone through the count, cell and word checks, lookups
    // keep giving the host's records.
    for (u32 i = 0; i < kMoleStates; ++i) r.in_use[i] = cells[i];
}
