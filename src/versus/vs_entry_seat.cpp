// The versus entry's host parts: the once-only set-up, the tables seated after
// the scene's, its told behaviour and the exit report.
#include "src/versus/vs_entry_seat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/modules/module_data.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "src/actors/common/power_star.h"
#include "src/framework/scene.h"
#include "src/versus/vs_entry_lineup_calls.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_lineup.h"

namespace {

using namespace slot;

constexpr int kEntryModule = 75;

bool g_behavior_told;
u32 g_render_calls;
bool g_render_told;

// The icon render with its first-call line and count.
void icon_render_counted(void* self) {
    ++g_render_calls;
    if (!g_render_told) {
        g_render_told = true;
        std::fprintf(stderr, "[r3h] 0x0211c94c slot 1 first entry: receiver in ecx = %p, called from %p\n", self,
                     __builtin_return_address(0));
        std::fflush(stderr);
    }
    static_cast<dScEntry_c::icon_c*>(self)->Render();
}

// Exactly "0" turns a switch that is on by default off.
bool off_by_zero(const char* name) {
    const char* v = env_get(name);
    return v && std::strcmp(v, "0") == 0;
}

void* g_step_entry;

}  // namespace

s32 vs_entry_told_behavior(dScEntry_c* s) {
    if (!g_behavior_told) {
        g_behavior_told = true;
        std::fprintf(stderr, "  [vs] first Behavior: self=%p parent(f5c0)=%08x entry(+0x50)=%08x screen(+0xc)=%u\n",
                     static_cast<void*>(s), static_cast<unsigned>(scene_state().current.raw),
                     static_cast<unsigned>(s->lineup.raw), static_cast<unsigned>(s->profileId));
    }
    return dScEntry_c_Behavior(s);
}

void vs_entry_once() {
    check_vs_star_band();
    module_check_and_relink(kEntryModule);
    vs_entry_seat_rows_apply();
    const bool layout_entry = env_get("VORNAX_VS_PMF_ALL") != nullptr;
    const bool step_raw = off_by_zero("VORNAX_R3H_PMF3");
    g_step_entry = vs_lineup_surface_seat(!step_raw);
    if (layout_entry)
        std::fprintf(stderr, "  [vs] VORNAX_VS_PMF_ALL=1: the surface layout (func_ov075_0211b260) takes its "
                             "receiver-taking entry\n");
    if (step_raw)
        std::fprintf(stderr, "  [vs] VORNAX_R3H_PMF3=0: the ripple step (func_ov075_0211b1cc) stays in its raw-word "
                             "form\n");
    else
        std::fprintf(stderr, "  [vs] the ripple step (func_ov075_0211b1cc) runs through host entry %p\n", g_step_entry);
    std::atexit(&vs_entry_exit_report);
    if (!off_by_zero("VORNAX_R3H_VT2")) {
        vs_icon_seat().put<IconRender>(&icon_render_counted);
        std::fprintf(stderr, "  [vs] icon render (slot 1 of the icon table) seated with its receiver-taking entry %p\n",
                     reinterpret_cast<void*>(&icon_render_counted));
    }
    if (!off_by_zero("VORNAX_R3H_GB6")) {
        const VsGraphSeat& t = vs_graph_seat();
        std::fprintf(stderr, "  [vs] graph callback table %p: %08x %08x %08x %08x\n", static_cast<const void*>(&t),
                     static_cast<unsigned>(t.word[0]), static_cast<unsigned>(t.word[1]),
                     static_cast<unsigned>(t.word[2]), static_cast<unsigned>(t.word[3]));
        port_beat_register_graph(&vs_graph_callback());
    }
    vs_entry_seat_rows_copy();
    // The static initialisers: the descriptors, the icons' tick and the graph
    // callback's slots from their seated sites, and the callback's
    // construction (the lineup's part runs in its seat, below).
    vs_entry_states_sinit();
    vs_icon_seat_sinit();
    vs_graph_seat_sinit();
    seat_bind(&vs_graph_callback(), vs_graph_seat());
    std::fflush(stderr);
}

u32 vs_icon_render_calls() { return g_render_calls; }

void vs_entry_exit_report() {
    std::fprintf(stderr, "[r3h] icon render entry: %u call(s)\n", static_cast<unsigned>(g_render_calls));
    u32 calls = 0;
    void* first = nullptr;
    if (vs_lineup_surface_step_figures(&calls, &first))
        std::fprintf(stderr, "[r3h] H1: the ripple step entered %u time(s), first receiver %p, host entry %p\n",
                     static_cast<unsigned>(calls), first, g_step_entry);
    else
        std::fprintf(stderr, "[r3h] H1: the entry record's third site 0x0211d34c was never entered on this run.\n");
    std::fflush(stderr);
}

void vs_entry_tables_seat() {
    // The icons' table the same way as the scene's: a word the map knows takes
    // its host body (the host's own entries it leaves as they are).
    port_scene_fill_rom(vs_icon_seat().word, 3);
    // The lineup: its static initialiser's part on the first call, then its
    // table and its profile record.
    ProcessUnit<UnknownVsEntry_row>::seat();
}
