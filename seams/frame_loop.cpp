// Stand-ins until the frame loop and the pacer are built: the loop ends at once.
#include "host/frame_loop.h"
#include "host/frame_pump.h"

__attribute__((weak)) int frame_loop_run(StartupState&) { return 0; }
__attribute__((weak)) int frame_idle_turn() { return 1; }
__attribute__((weak)) int scene_crossing_frame(int) { return 0; }
__attribute__((weak)) int frame_rate_target() { return 0; }
