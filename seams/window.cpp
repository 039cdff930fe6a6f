// Stand-ins for the window's remaining services until they exist: the
// picture's scale factor.

#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"
#include "src/fader/fader_services.h"

WEAK int picture_scale_factor() { return 1; }

// The sub screen is never in its special layout mode.
WEAK bool sub_screen_special_layout() { return false; }
