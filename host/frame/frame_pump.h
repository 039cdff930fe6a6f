// The frame pump that the console's idle wait calls, and the frame pacer.
#pragma once

// One idle turn of the frame pump; returns 1.
int frame_idle_turn();
// One frame of a scene while a level is torn down; non-zero ends the scene run.
int scene_crossing_frame(int frame);
// True while scene_crossing_frame runs: a scene plays where the level did.
bool scene_frame_in_level_running();
// 0, or the target picture rate 60..240.
int frame_rate_target();
