// The list pass and the tree pass over the game's process lists.
#include "host/frame/process_list_pass.h"

#include "host/settings/env_switch.h"
#include "host/frame/frame_loop_services.h"

namespace {

K1PassCounters g_counters = {};

bool trace_lists_on() {
    // The switch is looked up when the first list is walked and kept for the life of the process.
    static const bool on = switch_present("VORNAX_TRACE_LISTS");
    return on;
}

// The phase word is set before the trace, so trace and walk both run under it. It is left set on
// return, and the caller clears it after its last list.
void walk(u32 phase, const char* label, ProcessList* list) {
    process_phase() = phase;
    if (trace_lists_on()) list_trace(label, list);
    process_list_walk(list);
}

}  // namespace

const K1PassCounters& k1_pass_counters() { return g_counters; }

// Both pointers must be valid. Only the census pair restarts from 0; list_passes and tree_passes
// keep running totals.
void k1_pass_census_take(u32* list_passes, u32* tree_passes) {
    *list_passes = g_counters.list_census;
    *tree_passes = g_counters.tree_census;
    g_counters.list_census = 0;
    g_counters.tree_census = 0;
}

void k1_list_pass() {
    ++g_counters.list_passes;
    ++g_counters.list_census;
    debug_spawn_watch();
    pound_probe();
    pound_watch();
    vt_audit();
    walk(4, "cleanup", process_list_cleanup());
    walk(2, "pending", process_list_pending());
    walk(3, "behaviour", process_list_behaviour());
    process_phase() = 0;
}

int k1_tree_pass() {
    ++g_counters.tree_passes;
    ++g_counters.tree_census;
    process_phase() = 1;
    int result = process_tree_walk(process_scene_tree());
    process_phase() = 0;
    return result;
}
