// The crash reports: `crash.txt` beside the program, a full dump in the crash
// folder under the temporary folder, and the FAULT block at the end of the play
// log. Code addresses are printed as offsets from the program's load base, so
// that `addr2line -e <program> <base + offset>` names the function.
//
// Start: `crash_reports_prepare` (from `fault_hooks_install`, before any
// handler can run). Stop: none; the reports stay ready for the process's life.
// State: static buffers and paths in crash_report.cpp.
#pragma once

#include <cstdint>

// One fault as the handlers saw it (from the signal's siginfo and ucontext).
struct FaultRecord {
    int signal = 0;
    std::uint64_t pc = 0;        // the faulting instruction
    bool has_access = false;     // a memory fault: `access` and `accessed` hold
    std::uint32_t access = 0;    // 0 read, 1 write, 8 execute
    std::uint64_t accessed = 0;  // the address accessed
    bool has_regs = false;
    std::uint64_t ip = 0, sp = 0, bp = 0;
    std::uint64_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Reads the program folder, the time zone and the crash folder, and prunes the
// crash folder; outside any handler.
void crash_reports_prepare();
// The folder `crash.txt` and `exit.txt` go to: the program's folder unless set
// here (a child test points it at a folder of its own).
void crash_program_folder_set(const char* folder);
const char* crash_program_folder();

// Prepares the crash folder ($TMPDIR, else /tmp, plus "/vornax-crashes", made
// for this user only) and deletes all but the four newest dumps.
void crash_folder_prune();
// The prepared folder, possibly empty (no dumps then).
const char* crash_folder_path();

// Writes `crash.txt` once per process, then a dump with the reason "exception".
void crash_txt_write(const FaultRecord* fault);
// Writes one full dump. Without a fault it reports `code` (an exit code).
void crash_dump_write(const FaultRecord* fault, std::uint32_t code, const char* reason);
// The same, for the actor quarantine.
void crash_dump_request(const FaultRecord* fault, std::uint32_t code, const char* reason);
// The FAULT block on standard error.
void fault_report_print(const FaultRecord* fault);

// A signal's name ("SIGSEGV"), or "signal" for one without a name here.
const char* fault_signal_name(int signal);
