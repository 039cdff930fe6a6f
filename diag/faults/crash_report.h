// The crash reports: `crash.txt` beside the program, a full dump in the crash
// folder under the temporary folder, and the FAULT block at the end of the play
// log. Code addresses are printed as offsets from the program's load base (an
// address in another file as that file and the offset in it), and each report
// ends with the addr2line command that names the program's functions at them.
//
// Start: `crash_reports_prepare` (from `fault_hooks_install`, before any
// handler can run). Stop: none; the reports stay ready for the process's life.
// State: static buffers and paths in crash_report.cpp.
#pragma once

#include <cstdint>

// One fault as the handlers saw it (from the signal's siginfo and ucontext).
struct FaultRecord {
    int signal = 0;
    std::uint32_t code = 0;      // the code the reports print: the signal's number, or a guard's fault code
    std::uint64_t pc = 0;        // the faulting instruction
    bool has_access = false;     // a memory fault: `access` and `accessed` hold
    std::uint32_t access = 0;    // 0 read, 1 write, 8 execute
    std::uint64_t accessed = 0;  // the address accessed
    bool has_regs = false;
    std::uint64_t ip = 0, sp = 0, bp = 0;
    std::uint64_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Reads the program folder and the time zone, and prepares and prunes the crash
// folder (crash_folder.h); outside any handler.
void crash_reports_prepare();
// The folder `crash.txt` and `exit.txt` go to: the program's folder unless set
// here (a child test points it at a folder of its own).
void crash_program_folder_set(const char* folder);
const char* crash_program_folder();

// Fills `fault` from a handler's signal, siginfo_t and ucontext_t (either may
// be null); async-signal-safe.
void fault_record_fill(FaultRecord* fault, int signal, const void* siginfo, const void* ucontext);

// Writes `crash.txt` once per process, then a dump with the reason "exception".
void crash_txt_write(const FaultRecord* fault);
// Writes one full dump. Without a fault it reports `code` (an exit code).
void crash_dump_write(const FaultRecord* fault, std::uint32_t code, const char* reason);
// The same, for the actor quarantine inside the fault handler: the handler's
// siginfo_t and ucontext_t, the guard's fault code and the reason
// ("quarantine" or "quarantine-fatal").
void crash_dump_request(void* siginfo, void* ucontext, std::uint32_t code, const char* reason);
// The FAULT block on standard error.
void fault_report_print(const FaultRecord* fault);

// A signal's name ("SIGSEGV"), or "signal" for one without a name here.
const char* fault_signal_name(int signal);
