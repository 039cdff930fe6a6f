// Stand-in for what the frame asks of a key rebind not built yet: no key
// rebind capture waits.

#include "render/input/input_services.h"
#include "seams/weak.h"

WEAK bool debug_key_rebind_waiting() { return false; }

