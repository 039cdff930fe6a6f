/*
 * Keeps per-kind counts in a fixed array, ignoring indexes outside it.
 */
#include "hosting/states/state_census.h"

namespace {
u32 g_census[state_census_size];
}

void CountStateEntry(u32 n) {
    if (n < state_census_size) ++g_census[n];
}

u32 state_census_count(u32 n) { return n < state_census_size ? g_census[n] : 0; }
