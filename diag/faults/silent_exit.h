// The silent-exit report: a process that ends with a non-zero code without
// faulting (a library that exits on its own, a stray exit with a code, a
// start-up failure) leaves `exit.txt` beside the program and a full crash dump
// with the reason "exit".
//
// Start: `silent_exit_install` (start-up step 5, right after the fault hooks):
// an exit handler that the C library runs with the exit code. It is registered
// before the program's other exit handlers, so it runs after them, as the last
// step of the exit. `_exit` and the default action of a signal do not pass
// through it (the watchdog ends the run that way). Stop: none. State: the
// once-flag and the text buffer in silent_exit.cpp.
#pragma once

#include <cstdint>

void silent_exit_install();
// The exit handler itself: reports a non-zero code, unless it is the code of
// a refusal the program reported itself (silent_exit_expect).
void silent_exit_hook(int code);
// The coming exit with `code` is a deliberate refusal already told with its
// line (a start-up failure the user can act on): it is no silent exit, and no
// report is written for it. Any other code is still reported.
void silent_exit_expect(int code);
// Writes `exit.txt` once per process, then the dump with the reason "exit".
void exit_report_write(std::uint32_t code);
