// diag/watchdog: the watchdog thread. Calls only the platform layer.
//
// The watchdog: ends a run that has not finished after the given seconds.
#pragma once

// Starts the watchdog thread for the calling (main) thread.
void watchdog_start(int seconds);
