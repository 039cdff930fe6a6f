// diag/faults: fault hooks, the crash reports and the silent-exit report.
// Calls the platform layer and reads, through fault_services.h, the few words
// of the game and the host that the reports print.
//
// Fault hooks: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT are caught on an
// alternate signal stack of the main thread (the game's thread, which carries
// every fiber), so that a stack overflow is reported too. The handler writes
// `crash.txt` and a full dump (crash_report.h), prints a "[crash]" line and the
// FAULT block on standard error (the play log), then ends the process with the
// signal's default action.
//
// Start: `fault_hooks_install` (start-up step 5). Stop: none. State: the
// handler's static buffers in crash_report.cpp; the alternate stack is mapped
// once per thread that installs.
#pragma once

void fault_hooks_install();
