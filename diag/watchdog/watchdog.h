// diag/watchdog: the watchdog thread. Calls the platform layer and the report
// pieces of diag/faults.
//
// The watchdog: a fixed time limit for unattended runs. After the given seconds
// it stops the main (game) thread, prints "WATCHDOG" with that thread's
// instruction and stack pointers and the code words on its stack, and ends the
// process with code 3 without running exit handlers (so the silent-exit report
// does not see it).
//
// Start: `watchdog_start` (start-up step 6, PORT_WATCHDOG), once per process.
// Stop: none; it cannot be cancelled. Signals: SIGUSR2, sent to the main thread,
// whose handler reads the interrupted registers. State: in watchdog.cpp.
#pragma once

// Starts the watchdog thread for the calling (main) thread.
void watchdog_start(int seconds);
