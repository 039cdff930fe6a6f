// Stand-ins for the frame probes until they are built: every probe is off.

#include "host/frame/frame_loop_services.h"
#include "hosting/overlays/overlay_services.h"
#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "host/frame/input/input_step_services.h"
#include "seams/weak.h"

WEAK void frame_probes(FramePass&) {}
WEAK void course_probes(FramePass&) {}
WEAK void versus_door_probes(FramePass&) {}
WEAK void message_probes(FramePass&) {}
WEAK void trace_probes(FramePass&) {}
WEAK void pause_watch(FramePass&) {}
WEAK void deceleration_probe(FramePass&) {}
WEAK void surface_trace_lines(FramePass&) {}
WEAK void frame_tail_probes(FramePass&) {}

WEAK void selftest_render_probes(FramePass&, bool) {}
WEAK void switch_probe(FramePass&) {}
WEAK void actor_bucket_probe(FramePass&, int) {}
WEAK void selftest_camera_line(FramePass&) {}
WEAK void selftest_screen_box_line(FramePass&) {}
WEAK void interp_tick_line(const SmoothViewRecord&, const InterpClock&) {}

// No press is scripted.
WEAK bool selftest_orbit() { return false; }
WEAK void input_probe_press(int) {}
WEAK u16 input_probe_bits(int) { return 0; }
