// The minigame framework's current minigame and its screen gap, as the band
// and the probes read them (declared for them in render/band/band_services.h
// and mg_results_probes.h).
#pragma once

#include "hosting/types.h"

// The console address of the scene the framework holds as current, 0 when none
// or when its header is not in held memory.
u32 mg_current_scene();
// Its profile id, or -1 when there is none or the id is 512 or more.
int mg_current_scene_id();
// The game's gap G between the two screens, in console rows; 0 for none.
s32 mg_framework_gap();
// Whether a scene record of `length` bytes at `address` lies in memory the
// game's heaps hold (the console's ranges or the host arena).
bool mg_scene_record_is_held(u32 address, u32 length);
