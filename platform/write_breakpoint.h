// Hardware write breakpoints on the calling thread, through the kernel's
// perf_event_open breakpoints: a 4-byte store to the watched address raises
// SIGTRAP in the writing thread, with si_code kWriteBreakpointTrap. The kernel
// may refuse them (no hardware slots left, a restricted perf_event_paranoid);
// callers say so and fall back.
#pragma once

#include <cstdint>

// si_code of a SIGTRAP raised by such a breakpoint.
inline constexpr int kWriteBreakpointTrap = 6;

// si_code of a debug trap that carries no status: virtual machines under load
// deliver some of these breakpoints' traps so. While breakpoints are armed
// such a trap is theirs; passing it to the default disposition would end the
// process.
inline constexpr int kLostStatusTrap = 1;

// Opens a write breakpoint on the 4 bytes at `address` for the calling thread;
// the file descriptor, or -1 (errno says why). Closing it removes the breakpoint.
int write_breakpoint_open(std::uintptr_t address);
