// What the run-time routines call of the system layer, by the names it goes by.
// The body lives with its own service (hal/boot).
#pragma once

#include "hosting/types.h"

// The console's 64-bit tick.
u64 OS_ReadTick64();
