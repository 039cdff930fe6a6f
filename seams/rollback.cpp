// Stand-ins for rollback until it is built: nothing is replayed, and the frame
// counter is left as it is.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK int rollback_is_replaying() { return 0; }
WEAK int rollback_replay_show() { return 0; }
WEAK int rollback_split_tick() { return 0; }
WEAK int rollback_frame(int frame, long) { return frame; }
WEAK void rollback_frame_open() {}
WEAK void rollback_stage_add(int, double) {}
WEAK void rollback_sound_ms(double) {}

WEAK void replay_render_pass() {}
WEAK int rollback_skip_render() { return 0; }
WEAK int rollback_determinism_check() { return 0; }
WEAK void rollback_stage_close() {}
