// The scene harness's hardware write watch (VORNAX_T3_WATCH): up to four
// 32-bit words of the game watched through the processor's debug registers
// (perf_event_open write breakpoints of the calling thread, which raise SIGTRAP
// right after the store). Every hit is counted per writing instruction (at most
// 48 rows) and printed as "[t3watch]" lines; hits that left the words as they
// were are printed up to a cap (VORNAX_T3_WATCH_CAP, default 400). The scene
// run's report prints the rows (hardware_watch_rows).
//
// Start: t3watch_tick from the scene boot ("begin") and the scene frames
// ("tick", "rend") arms the watch at the first call that finds its target;
// t3watch_arm arms given words. The SIGTRAP handler is installed on the first
// arming, ahead of the one installed before it, which still gets every other
// trap. Stop: none; the breakpoints live as long as the thread that armed them.
// State: the watched words, the rows, the frame and label in t3watch.cpp. No
// console register is hooked.
#pragma once

#include <csignal>

#include "hosting/types.h"

// Arms write breakpoints on `count` (1..4) consecutive words at `address`,
// labelled in the ARMED line; false when nothing could be armed.
bool t3watch_arm(void* address, int count, const char* label);
// Records the frame and label of the hits to come, and arms the watch that
// VORNAX_T3_WATCH names once its target can be found.
void t3watch_tick(int frame, const char* label);
// The SIGTRAP handler: a breakpoint on one of the watched words is reported,
// every other trap goes on to the handler installed before.
void t3watch_handler(int sig, siginfo_t* info, void* context);
// The number of watched words (0 while nothing is armed).
int t3watch_armed_words();
