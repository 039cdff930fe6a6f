// The five interpolation pictures of SmoothMotion (1368 x 768 pixels each): 1
// the blend picture, 2 the bare 3D snapshot of the tick, 3 the snapshot after
// the 2D engines, 4 and 5 the snapshots before and after the late overlays.
// Start-up allocates them when SmoothMotion is on; the program keeps them for
// the process.
#pragma once

#include "hosting/types.h"

// Allocates all five; false (and none kept) when the memory is not there.
bool interp_buffers_allocate();
// Gives them back: every interp_buffer answers null again (tests).
void interp_buffers_release_for_test();
// Picture 1..5; null while they are not allocated.
u32* interp_buffer(int index);
