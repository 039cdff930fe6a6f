// The scene gates' report: the render gates are counted for the run's report
// (the behaviour gates are counted by the shared BeforeBehavior body), and with
// the title trace a change of either gate's answer is printed.
#include <cstdio>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/level/title_probes.h"
#include "hosting/seats/hosted_scene_services.h"
#include "src/framework/fbase.h"

namespace {
int g_last[2] = {-1, -1};
}  // namespace

void title_gate_report(const char* kind, void* scene, bool opened) {
    const bool behavior = kind && kind[0] == 'b';
    if (!behavior) {
        SceneRunCounters& c = scene_run_counters();
        ++c.before_render_asked;
        if (opened) ++c.before_render_opened;
    }
    if (!title_trace_on()) return;
    int& last = g_last[behavior ? 0 : 1];
    if (last == int(opened)) return;
    last = int(opened);
    const SceneGateView v = scene_gate_view(scene);
    const auto* base = static_cast<const fBase_c*>(scene);
    std::fprintf(stderr, "[title] f%-6d GATE %s %s for scene %p: kill %u pause 0x%02x | fade-request %u fade-in-flight %p | pending %u\n",
                 title_trace_frame(), kind ? kind : "?", opened ? "OPENED" : "CLOSED (returned 0)", scene,
                 base ? unsigned(base->shouldBeKilled) : 0u, v.pause, v.fade_request, v.fade_in_flight, v.pending);
}
