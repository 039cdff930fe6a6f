// What the process uses of the machine: processor time, processors and
// resident memory.
#pragma once

#include <cstdint>

// The process's user and kernel processor time in 100 ns units; false when the
// system does not tell.
bool process_cpu_times(std::uint64_t* user_100ns, std::uint64_t* kernel_100ns);
// The processors online (at least 1).
int processor_count();
// The resident set (working set) in KiB, from /proc/self/statm; 0 when unknown.
unsigned long working_set_kib();
