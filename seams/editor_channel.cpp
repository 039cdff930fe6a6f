// Stand-in for the editor channel until it is built: nothing is pumped.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void editor_channel_pump() {}
