// The state census's exit report: when VORNAX_SEAT5_LOG names a file, the
// fourteen counters of the state census (hosting/states/state_census.h) are
// appended to it at exit as one line, with the scene and the level the run was
// started on (VORNAX_SCENE, VORNAX_LEVEL).
//
// Start: seat5_log_register, by the first module whose counting entries feed
// the census. Stop: the report runs once, at exit. State: one latch (the
// report is registered). Game thread only.
#pragma once

#include <cstdio>

#include "hosting/types.h"
#include "hosting/states/state_census.h"

// The name of counter n in the report (null past the fourteen).
const char* seat5_counter_name(u32 n);
// Writes the line "[seat5] scene=<scene> level=<level>" then " <name>=<count>"
// for each counter in order, then a newline, to `out`; "-" stands for an
// unset scene or level.
void seat5_log_line(std::FILE* out);
// The report: when VORNAX_SEAT5_LOG is set and not empty, its line appended
// to that file, or to standard error when the file cannot be opened.
void seat5_log_report();
// Registers the report to run at exit; later calls do nothing.
void seat5_log_register();
