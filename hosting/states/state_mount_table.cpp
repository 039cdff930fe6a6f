// The state tables of this build: the mount rows its tables give (none
// without them), each row with the host entry its class gives or, for a state
// whose class has no host body yet, the refusal below. A test program may give
// a state_mount_table of its own: nothing else lives in this unit, so the
// linker then leaves it out.
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "hosting/actors/quarantine.h"
#include "hosting/p32.h"
#include "hosting/seats/traps.h"
#include "hosting/states/state_mount_rows.h"
#include "hosting/states/state_tables.h"

namespace {

static_assert(std::size(kStateMountKindNames) == static_cast<std::size_t>(state_mount_kind_count));

// A mounted pair whose class gives no host entry: entering it is a state this
// build cannot run, refused as one (the actor is frozen, the frame goes on).
template <int K> s32 no_host_body(void* self) {
    static char reason[96];
    std::snprintf(reason, sizeof reason, "a %s state or callback has no host body", kStateMountKindNames[K]);
    std::fprintf(stderr, "UNHOSTED: %s\n", reason);
    actor_quarantine_msg(self, reason);
}
template <std::size_t... K> auto no_body_entries(std::index_sequence<K...>) {
    return std::array<StateHostEntry, sizeof...(K)>{state_host_entry(&no_host_body<static_cast<int>(K)>)...};
}
const auto kNoBody = no_body_entries(std::make_index_sequence<state_mount_kind_count>{});

// Bird state 2 has no host routine in any build: its entry is its trap.
StateHostEntry entry_of(StateMountKind kind, u32 row) {
    if (kind == StateMountKind::Bird && row == 2) return state_host_entry(&bird_state2_trap);
    const StateHostEntry own = state_mount_entry(kind, row);
    return own ? own : kNoBody[static_cast<int>(kind)];
}

struct Built {
    bool done = false;
    StateMountTable table;
    std::vector<StatePlainRow> plain;
    std::vector<StateLabelledRow> labelled;
    std::vector<StateInitRow> initialised;
    std::vector<StateDataWordRow> data_words;
};

}  // namespace

const StateMountTable* state_mount_table(StateMountKind kind) {
    static Built built[state_mount_kind_count];
    Built& b = built[static_cast<int>(kind)];
    if (b.done) return b.table.count ? &b.table : nullptr;
    b.done = true;
    const StateMountBuildKind* rows = state_mount_build_kind(kStateMountKindNames[static_cast<int>(kind)]);
    if (!rows || rows->count == 0) return nullptr;
    b.table.count = rows->count;
    switch (state_mount_kind_info(kind).form) {
    case StateMountForm::initialised:
        b.table.pairs = reinterpret_cast<StateMemberFn*>(rows->rows[0].home + rows->rows[0].offset);
        for (u32 i = 0; i < rows->count; ++i) b.initialised.push_back({rows->rows[i].rom_word, entry_of(kind, i)});
        b.table.initialised = b.initialised.data();
        break;
    case StateMountForm::labelled:
        for (u32 i = 0; i < rows->count; ++i) {
            const StateMountBuildRow& r = rows->rows[i];
            b.labelled.push_back({reinterpret_cast<StateMemberFn*>(r.home + r.offset), r.rom_word, entry_of(kind, i),
                                  r.label ? r.label : "?"});
        }
        b.table.labelled = b.labelled.data();
        break;
    case StateMountForm::plain:
        for (u32 i = 0; i < rows->count; ++i) {
            const StateMountBuildRow& r = rows->rows[i];
            b.plain.push_back({reinterpret_cast<StateMemberFn*>(r.home + r.offset), r.rom_word, entry_of(kind, i)});
        }
        b.table.plain = b.plain.data();
        break;
    case StateMountForm::data_words:
        for (u32 i = 0; i < rows->count; ++i) {
            const StateMountBuildRow& r = rows->rows[i];
            b.data_words.push_back({r.home, r.offset, r.rom_word, p32_narrow(r.value)});
        }
        b.table.data_words = b.data_words.data();
        break;
    }
    return &b.table;
}
