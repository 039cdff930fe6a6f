// diag/faults: fault hooks, the crash folder, the crash reports and the
// silent-exit report. Calls the platform layer, the guarded-call helper's
// recovery, and reads, through fault_services.h, the few words of the game and
// the host that the reports print.
//
// Fault hooks: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT are caught on an
// alternate signal stack of the main thread (the game's thread, which carries
// every fiber), so that a stack overflow is reported (or recovered by a guard)
// too. A fault signal other than SIGABRT is first offered to the guarded-call
// helper (hosting/guard), which takes it when the running fiber is inside a
// guarded call. Any fault it declines is reported: a "[crash]" line, `crash.txt`
// and a full dump (crash_report.h), and the FAULT block on standard error (the
// play log); the process then ends with the signal's default action.
//
// Start: `fault_hooks_install` (start-up step 5). Stop: none; the hooks stay
// for the life of the process. State: the handler's static buffers in
// crash_report.cpp; the alternate stack is mapped once per thread that installs.
#pragma once

void fault_hooks_install();

// What the handler does with a fault no guard took: the first faulting thread
// writes the report and ends the process (Report); a fault on that thread while
// it writes ends the process at once (EndNow); a fault on any other thread
// meanwhile waits for the end (Wait) instead of ending the process before the
// report is whole. The claim stays with the reporting thread.
enum class FaultClaim { Report, EndNow, Wait };
FaultClaim fault_report_claim();
