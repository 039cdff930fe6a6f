// Stand-ins for the host input's frame steps until they are built: no key word
// is built.

#include "host/frame/frame_loop_services.h"
#include "src/cutscene/cutscene_services.h"
#include "seams/weak.h"

WEAK void host_input_step(FramePass&) {}
WEAK void key_words_build(FramePass&) {}

// No skip input.
WEAK bool tarko_skip_input() { return false; }
