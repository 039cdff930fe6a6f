// The spawn census that level boot prints.
#include <cstdio>

#include "diag/actors/spawn_gate.h"
#include "hosting/actors/actor_registry.h"

namespace {
u32 spawned_of(u32 id) { return spawn_census_spawned(id); }
u32 skipped_of(u32 id) { return spawn_census_skipped(id); }
}  // namespace

void spawn_census_print() {
    int spawned = 0, spawned_classes = 0, skipped = 0, skipped_classes = 0;
    for (u32 id = 0; id < kProfileTableEntries; ++id) {
        spawned += spawned_of(id);
        skipped += skipped_of(id);
        spawned_classes += spawned_of(id) != 0;
        skipped_classes += skipped_of(id) != 0;
    }
    std::printf("[census] %d spawned (%d classes), %d skipped (%d classes)\n", spawned, spawned_classes, skipped,
                skipped_classes);
    for (u32 id = 0; id < kProfileTableEntries; ++id)
        if (spawned_of(id))
            std::printf("         + %3d x%-3u %s\n", static_cast<int>(id), spawned_of(id), actor_class_name(id));
    for (u32 id = 0; id < kProfileTableEntries; ++id)
        if (skipped_of(id)) std::printf("         - %3d x%-3u\n", static_cast<int>(id), skipped_of(id));
}
