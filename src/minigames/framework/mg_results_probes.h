// The minigame results probes of a scene run (VORNAX_MG_RESULTS_PROBE=N, a
// frame number): the probe opens the results panel of the live minigame at
// frame N, the watch follows the panel from the frame it opens. Both are off
// while the variable is unset, empty or negative.
//
// Start: the scene frame's probes, once a frame with the frame number.
// Stop: none. State: the variable's value, cached at the first call of each;
// the probe's fired flag, the watch's f0.
#pragma once

#include "hosting/types.h"

// At the first frame from N on: with no live minigame the "no live
// dScMgBase_c" line, else the panel's dispatch and its lines; then never again.
void mg_results_probe(int frame);
// With N at least 0 and a live minigame: the first frame whose pause panel is
// open is f0; the watch's line on f0 and 1, 2, 5, 20, 50, 150 and 300 frames on.
void mg_results_watch(int frame);

// What the probes need of the minigame framework (their owners provide the
// bodies): the live minigame's console address (0 when none), the results
// panel opened on it with the probe's two lines, and the watch's line (the
// offset from f0, the frame, the scene).
u32 mg_current_scene();
void mg_results_probe_dispatch(int frame, u32 scene);
void mg_results_watch_line(int offset, int frame, u32 scene);
