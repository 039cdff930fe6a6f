// The spawn census that level boot prints, and the report of the actors the
// debug spawn switch asked for.
#include <cstdio>
#include <cstdlib>

#include "diag/actors/spawn_gate.h"
#include "host/frame/selftest/selftest_services.h"
#include "hosting/actors/actor_registry.h"
#include "platform/env.h"
#include "src/framework/actor.h"

namespace {
u32 spawned_of(u32 id) { return spawn_census_spawned(id); }
u32 skipped_of(u32 id) { return spawn_census_skipped(id); }

constexpr u32 kMostActorNodes = 4096;

// The "[spawned]" lines of one id: every live actor of the profile on the
// actor list, or the line that there is none.
void report_spawned(u32 id) {
    int found = 0;
    u32 walked = 0;
    for (ActorListNode* node = actor_list_head(); node && walked < kMostActorNodes; node = node->next.get(), ++walked) {
        const dActor_c* actor = node->owner.get();
        if (!actor || actor->profileId != id) continue;
        ++found;
        std::printf("[spawned] %-16s at (%6d,%6d,%6d) yaw %04x flags %08x area %d\n", actor_class_name(id),
                    static_cast<int>(actor->position.x >> 12), static_cast<int>(actor->position.y >> 12),
                    static_cast<int>(actor->position.z >> 12), static_cast<unsigned>(actor->rotation[1]),
                    static_cast<unsigned>(actor->actorFlags), static_cast<int>(actor->area));
    }
    if (!found) std::printf("[spawned] %s (id %u): no live instance\n", actor_class_name(id), id);
}

}  // namespace

// VORNAX_SPAWN_ACTOR's items ("id[:number][@number]", separated by commas;
// the numbers are the spawn's and skipped here): the report of each id, up to
// the first item that does not start with a number or is not followed by a
// comma.
void debug_spawn_report() {
    const char* at = env_get("VORNAX_SPAWN_ACTOR");
    if (!at) return;
    for (;;) {
        char* end = nullptr;
        const long id = std::strtol(at, &end, 0);
        if (end == at || id < 0) return;
        at = end;
        if (*at == ':') {
            std::strtol(at + 1, &end, 0);
            at = end;
        }
        if (*at == '@') {
            std::strtol(at + 1, &end, 0);
            at = end;
        }
        report_spawned(static_cast<u32>(id));
        if (*at != ',') return;
        ++at;
    }
}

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
