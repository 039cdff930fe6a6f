// What motion smoothing needs of services built above it: the performance
// trace's stage marks (diag/perf/perf_trace.cpp).
#pragma once

// VORNAX_PERF_TRACE as a number, 0 when unset, not a number or not positive
// (read once).
int perf_trace_level();
// Saves the running stage (at most 8 deep) and marks `stage`; marks the saved
// one again (0 when none is saved).
void perf_stage_push(int stage);
void perf_stage_pop();
