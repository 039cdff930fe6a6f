// Stand-in until online play is built: no pump is installed.
#include "hal/online/comms_pump.h"

__attribute__((weak)) CommsPump comms_pump = nullptr;
__attribute__((weak)) u32 comms_halt_budget() { return 1; }
