// Stand-ins for the level diagnostics until they are built: no dump, collision
// summary or tree report is printed, and VORNAX_SPAWN_ACTOR spawns nothing (a
// line says so, since the user asked for actors).

#include <cstdio>

#include "hal/level/level_boot.h"
#include "platform/env.h"
#include "host/settings/env_switch.h"
#include "hosting/seats/particle_tracker_services.h"
#include "seams/weak.h"

WEAK void level_dump() {}
WEAK void collision_dump(void*) {}
WEAK void stage_tree_report(void*, const char*) {}
WEAK void debug_spawn_from_env() {
    if (const char* list = env_get("VORNAX_SPAWN_ACTOR"))
        std::fprintf(stderr, "  [dbgspawn] VORNAX_SPAWN_ACTOR=%s: the debug spawn is not built into this program yet; nothing is spawned\n", list);
}

// The VORNAX_FX_TRACE level by its rule until the level diagnostics own it.
WEAK int fx_trace_level() {
    static const int level = [] {
        if (!switch_present("VORNAX_FX_TRACE")) return 0;
        const long v = switch_number("VORNAX_FX_TRACE", 1);
        return v < 1 ? 1 : static_cast<int>(v);
    }();
    return level;
}
