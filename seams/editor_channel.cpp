// Stand-ins for the editor channel until it is built: no channel starts (a
// line says so when VORNAX_EDITOR_CHANNEL asks for one) and nothing is pumped.

#include <cstdio>
#include <cstdlib>

#include "host/frame/frame_loop_services.h"
#include "host/startup/startup_services.h"
#include "platform/env.h"
#include "seams/weak.h"

WEAK void editor_channel_start() {
    const char* v = env_get("VORNAX_EDITOR_CHANNEL");
    if (v && std::strtol(v, nullptr, 10) != 0)
        std::fprintf(stderr, "[editor] VORNAX_EDITOR_CHANNEL=%s: the editor channel is not built into this program yet; no channel is opened\n", v);
}
WEAK void editor_channel_pump() {}
