// The title trace (VORNAX_TITLE_TRACE): the first scene request, the title's
// state words whenever they change, and its behaviour's dispatch stopping or
// resuming.
#include <cstdio>
#include <cstring>

#include "hal/level/level_services.h"
#include "hal/level/title_probes.h"
#include "host/settings/env_switch.h"

namespace {

// Any other value in the view's requested_scene counts as a request.
constexpr u32 kNoSceneRequested = 0x187;
constexpr int kDispatchUnknown = -99;

// Stays 0 while the trace is off, because title_trace returns before storing the frame.
int g_frame = 0;
bool g_requested = false;
bool g_printed = false;
int g_last[10] = {};
int g_dispatch = kDispatchUnknown;  // 1 entered, 0 not, unknown before two frames
bool g_have_entries = false;
u32 g_last_entries = 0;

}  // namespace

// The switch is looked up on the first call and the answer kept for the rest of the run.
bool title_trace_on() {
    static const bool on = switch_present("VORNAX_TITLE_TRACE");
    return on;
}

int title_trace_frame() { return g_frame; }

void title_trace(int frame) {
    if (!title_trace_on()) return;
    g_frame = frame;
    TitleTraceView v{};
    if (!title_trace_view(&v)) return;
    const bool requested = v.requested_scene != kNoSceneRequested;
    // The latch keeps this line to the first request; a later return to the sentinel does not
    // re-arm it.
    if (requested && !g_requested) {
        g_requested = true;
        std::fprintf(stderr, "[title] f%-6d SCENE REQUESTED: %d (latched; first frame data_02092664 left the 0x187 sentinel)\n",
                     frame, int(v.requested_scene));
    }
    // The array must stay the same length as g_last, since the compare and copy below use its
    // size.
    const int now[10] = {v.state, v.request, v.element_state, v.element_request, v.phase,
                         v.pick, v.verdict, v.armed, v.pending, v.dialog};
    // g_printed forces the first line out even when all ten words are 0 and so equal the initial
    // g_last.
    if (!g_printed || std::memcmp(now, g_last, sizeof now) != 0) {
        g_printed = true;
        std::memcpy(g_last, now, sizeof now);
        std::fprintf(stderr, "[title] f%-6d state %d req %d | elem %d req %d | phase %d | pick(wiped) %d verdict %d armed %d | pending %d | dlg %d%s\n",
                     frame, v.state, v.request, v.element_state, v.element_request, v.phase, v.pick, v.verdict, v.armed,
                     v.pending, v.dialog, requested ? "  <-- SCENE REQUESTED" : " (none)");
    }
    // A single count says nothing, so the first sample is just stored and the second sets the
    // starting state silently. With counts 5, 6, 6 the second frame records entered and the third
    // prints STOPPED.
    if (g_have_entries) {
        const int entered = v.behavior_entries != g_last_entries ? 1 : 0;
        if (g_dispatch != kDispatchUnknown && entered != g_dispatch)
            std::fprintf(stderr, "[title] f%-6d DISPATCH %s\n", frame,
                         entered ? "RESUMED" : "STOPPED (Behavior slot no longer entered; the actor left the list)");
        g_dispatch = entered;
    }
    g_have_entries = true;
    g_last_entries = v.behavior_entries;
}
