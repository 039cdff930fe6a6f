// Stand-ins for the frame diagnostics until they are built: no census, trace,
// watch or audit runs, and the K1 split is on only under VORNAX_K1_SPLIT.

#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"

WEAK void frame_census() {}
WEAK void k1_frame(int) {}
WEAK bool k1_split_enabled() {
    static const bool on = switch_present("VORNAX_K1_SPLIT");
    return on;
}
WEAK void trigger_probes() {}
WEAK void trace_lists(const char*, ProcessList*) {}
WEAK void debug_spawn_watch() {}
WEAK void pound_probe() {}
WEAK void pound_watch() {}
WEAK void vt_audit() {}
WEAK void intro_flag_watch() {}
WEAK void fault_context_frame(int) {}
WEAK void narrow_return_probe_arm() {}
