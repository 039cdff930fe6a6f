// Stand-in until the write watchpoints of the diagnostics exist: nothing is armed.
#include "diag/watch/watch.h"

__attribute__((weak)) void watch_arm(void*, int) {}
