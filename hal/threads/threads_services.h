// What the idle wait needs of the online play code: a pump called in every halt
// while a session runs, and the number of halts a wait lets pass meanwhile.
#pragma once

#include "hosting/types.h"

// Installed by the online play code, or none; called with the halt counter,
// false when the idle wait should end at once.
using CommsPump = bool (*)(u32 halts);
extern CommsPump comms_pump;
u32 comms_halt_budget();
