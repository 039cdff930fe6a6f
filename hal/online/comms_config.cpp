#include "hal/online/comms_config.h"

#include "hal/online/comms_seam.h"

// No transport is built yet: a run is always solo, so there is nothing to read
// but the exit line of the vertical-blank pump counters to arm.
void loopback_configure() { vblank_pump_report_register(); }
