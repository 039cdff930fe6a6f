// The per-kind state census: fourteen counters that counting state entries
// raise as they run. Start: none (the counters start at 0). Stop: none; the
// report that prints them at exit belongs to the census's switch. State: the
// counters live here, for the life of the process.
#pragma once

#include "hosting/types.h"

inline constexpr u32 state_census_size = 14;

// Adds one to counter n of the census when n is 0 to 13; else does nothing.
void CountStateEntry(u32 n);
// Counter n (0 for n outside 0 to 13).
u32 state_census_count(u32 n);
