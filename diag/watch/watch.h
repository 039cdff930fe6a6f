// diag/watch: hardware write watchpoints on game data. Calls the platform layer
// and the report pieces of diag/faults.
//
// Every write to a watched 32-bit word prints "[watch] write near watched
// words" with the writing instruction's offset from the load base, the first
// two watched words and up to four likely callers; after 300 reports writes go
// on unreported. The watchpoints are the processor's debug registers, reached
// through perf_event_open breakpoints of the calling thread that raise SIGTRAP
// right after the write. Where the kernel refuses them, or accepts them but
// they never fire (some virtual machines), the first arming says so in one line
// and nothing is watched.
//
// Start: `watch_arm` (start-up and level boot, the PORT_WATCH_* switches); the
// SIGTRAP handler is installed on the first call. Stop: none; the watchpoints
// live as long as the thread that armed them. State: four breakpoint slots and
// the report count in watch.cpp.
#pragma once

// Arms write watchpoints on `words` consecutive 32-bit words at `address` (at
// most 4), starting again at slot 0; slots beyond the ones used stay as they
// were.
void watch_arm(void* address, int words);

// Makes the next first arming find no hardware watchpoints (for tests of the
// fallback).
void watch_force_unavailable();
