// diag/faults: fault hooks and, as they are built, crash and silent-exit
// reports. Calls the platform layer, and the guarded-call helper's recovery
// through fault_services.h.
//
// Fault hooks: a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE) is first offered
// to the guarded-call helper (hosting/guard), which takes it when the running
// fiber is inside a guarded call; any other is reported on standard error (the
// play log) before the process ends. The handler runs on an alternate signal
// stack of the main thread (the game's thread, which carries every fiber), so
// that a stack overflow is reported (or recovered by a guard) too. Installed
// once by start-up; stays for the life of the process.
#pragma once

void fault_hooks_install();
