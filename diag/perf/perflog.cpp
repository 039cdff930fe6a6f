#include "diag/perf/perflog.h"

// The performance log's samples come with the diagnostics; until then opening it
// records nothing.
void playlog_open(const char*) {}
