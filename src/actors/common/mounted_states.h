// The state tables the overlays' mounts prove and seat (the cannon's modes,
// the iron ball's kinds): a class gives each row's host entry to its mount,
// and runs a row through the image's mounted pair once the mount has seated
// it; before that (or in a build whose tables give no rows) it runs its host
// routine directly.
#pragma once

#include "hosting/states/state_tables.h"

// The mounted pair of row `row` of `kind`, once it holds a host entry; null
// otherwise.
inline const StateMemberFn* mounted_state_pair(StateMountKind kind, u32 row) {
    const StateMountTable* t = state_mount_table(kind);
    if (!t || !t->plain || row >= t->count) return nullptr;
    const StateMemberFn* pair = t->plain[row].pair;
    return pair && state_word_is_host_entry(pair->function) ? pair : nullptr;
}
