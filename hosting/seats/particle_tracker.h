// The particle tracker's host side: its bring-up check at the level boot, the
// live counts, the per-frame step with its VORNAX_FX_TRACE reports, and the
// render gate.
//
// Start: the level boot's particle_tracker_check. Stop: the tracker lives in
// the Stage and goes with it. Hooks no register. State: the frame counter, the
// last reported particle count and peak and the once latches are host statics
// on the game thread; VORNAX_FX_TRACE (through fx_trace_level) and
// VORNAX_NO_FX_RENDER are read once.
#pragma once

#include "hosting/types.h"

void particle_tracker_check();
// The live system and particle counts (both 0 without a Stage or engine);
// either pointer may be null.
void particle_counts(int* systems, int* particles);
void particle_step();
// 0 skips the particle render (VORNAX_NO_FX_RENDER). At VORNAX_FX_TRACE level
// 3 the gate notes the frame's triangle count and reports the matrix state
// once; the report after the render shows what the render added.
bool particle_render_gate();
void particle_render_report();
// Forgets the report's latches (a test's fresh start).
void particle_render_report_reset();
