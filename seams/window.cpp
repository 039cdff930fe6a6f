// Stand-ins for the window's remaining services until they exist: the
// sub-screen panel is on, and a window can be clicked when there is one and no
// window self-test runs.

#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"
#include "render/input/input_services.h"
#include "render/window/window.h"
#include "seams/weak.h"
#include "src/fader/fader_services.h"

WEAK int picture_scale_factor() { return 1; }
WEAK bool sub_panel_on() { return true; }
WEAK bool no_interactive_window() { return !window_game() || switch_present("VORNAX_WINDOW_SELFTEST"); }

// The sub screen is never in its special layout mode.
WEAK bool sub_screen_special_layout() { return false; }
