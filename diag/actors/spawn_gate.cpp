/*
 * Decides by class id whether an actor may be created, and keeps the counts the census reads. An
 * id with a profile entry has its overlays mounted and is counted as spawned before the go-ahead
 * is returned; other ids inside the table are counted as skipped, and ids beyond it are refused
 * uncounted.
 */
#include "diag/actors/spawn_gate.h"

#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "src/framework/process_create.h"
#include "src/stage/stage_services.h"

namespace {

u16 g_spawned[kProfileTableEntries];
u16 g_skipped[kProfileTableEntries];
bool g_refusal_reported[kProfileTableEntries];

void count(u16& counter) {
    // Stops at 65535 instead of wrapping to 0, which the census would take for a class that was
    // not seen.
    if (counter != 0xFFFF) ++counter;
}

}  // namespace

u32 spawn_gate(u16 id) {
    if (id >= kProfileTableEntries) return kSpawnRefuse;
    if (profile_table().get()[id]) {
        mg_mount_overlays(id);
        static const bool trace = switch_present("VORNAX_TRACE_SPAWN");
        if (trace) std::fprintf(stderr, "  [spawn+] actor 0x%x %s proceed\n", id, actor_class_name(id));
        count(g_spawned[id]);
        return kSpawnProceed;
    }
    if (!g_refusal_reported[id]) {
        g_refusal_reported[id] = true;
        std::printf("  [spawn] actor 0x%x %s, skipped\n", id, "not registered");
        std::fprintf(stderr, "  [spawn-declined] actor 0x%x %s\n", id, "not registered");
    }
    count(g_skipped[id]);
    return kSpawnRefuse;
}

void spawn_census_clear() {
    // The first-refusal marks are left set, so an id refused again after a clear is counted but
    // not reported again.
    std::memset(g_spawned, 0, sizeof g_spawned);
    std::memset(g_skipped, 0, sizeof g_skipped);
}

// A level's teardown clears the gate's two tables of counts with its object
// tables.
void spawn_tables_clear() { spawn_census_clear(); }

u32 spawn_census_spawned(u32 id) { return id < kProfileTableEntries ? g_spawned[id] : 0; }
u32 spawn_census_skipped(u32 id) { return id < kProfileTableEntries ? g_skipped[id] : 0; }

