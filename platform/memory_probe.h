// Whether memory can be read, without touching it: for code that follows
// pointers it cannot trust (fault reports, the quarantine's look at a record).
#pragma once

#include <cstddef>

// True when all `size` bytes at `address` can be read now. Never faults.
// Async-signal-safe (one system call per 4 KiB, no allocation).
bool memory_readable(const void* address, std::size_t size);
