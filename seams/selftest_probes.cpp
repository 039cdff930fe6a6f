// Stand-ins for the frame probes until they are built: every probe is off.

#include "host/frame/frame_loop_services.h"
#include "hosting/overlays/overlay_services.h"
#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "host/frame/input/input_step_services.h"
#include "seams/weak.h"

WEAK void message_probes(FramePass&) {}


// No press is scripted.
WEAK void input_probe_press(int) {}
WEAK u16 input_probe_bits(int) { return 0; }
