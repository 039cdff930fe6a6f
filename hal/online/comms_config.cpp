#include "hal/online/comms_config.h"

// Online play is not built yet: a run is always solo, so there is nothing to read.
void loopback_configure() {}
