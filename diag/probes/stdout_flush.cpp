// The exit handler of standard output's 64 KiB buffer.
#include <cstdio>

#include "diag/probes/frame_foot.h"

void stdout_flush_at_exit() { std::fflush(stdout); }
