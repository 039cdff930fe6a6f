// The render pass of the split frame.
#include "diag/actors/frame_counts.h"
#include "diag/actors/frame_passes.h"
#include "host/settings/env_switch.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/process_list.h"

void host_render_pass() {
    k1_count_render_pass();
    static const bool game_cylinder_pass = switch_present("VORNAX_CYLINDER_PASS");
    // The game's own pass consumes the collider list: the host's then finds
    // it empty.
    if (game_cylinder_pass) dCc_c::CheckAll();
    process_phase() = kPhaseRender;
    ProcessList::ForEach(ProcessManager::RenderList());
    process_phase() = kPhaseIdle;
}
