// The frame's display gate as the 2D engines ask it: engine A's composition
// asks once a frame whether the game's own display tail runs (the answer of
// the current scene's registered graphics block, 1 without one); the screen
// composition reads the answer it stored. A unit of its own, so that a program
// with a double of the gate does not take the scene table in.
#include "hal/level/scene_boot.h"
#include "render/twod/twod_services.h"

int graph_block_display_answer() { return graph_block_tail(); }
