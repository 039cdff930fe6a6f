// What the idle wait needs of the online play code: the sleep pump the comms
// seam seats (run once per turn with the turn count; a non-zero answer wakes
// the sleeper) and the number of turns a wait grants while one is installed.
#pragma once

#include "hosting/types.h"

using CommsSleepPump = int (*)(u32 turn);
CommsSleepPump comms_sleep_pump_get();
u32 comms_sleep_turn_bound();
