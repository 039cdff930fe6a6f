// diag/perf: the performance trace and log. Calls the platform layer and
// host/settings.
//
// The performance trace of start-up and the frame: armed by VORNAX_PERF_TRACE.
#pragma once

// VORNAX_PERF_TRACE as a number, 0 when unset or negative (read once).
int perf_trace_level();
// Arms the trace at start-up when the level is above 0 and prints its line.
void perf_trace_arm();
// A named start-up milestone (printed only while the trace is armed).
void perf_trace_milestone(const char* label);
