// Stand-in for the window's remaining service until it exists.

#include "src/fader/fader_services.h"
#include "seams/weak.h"

// The sub screen is never in its special layout mode.
WEAK bool sub_screen_special_layout() { return false; }
