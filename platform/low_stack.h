// Running code on a stack below 4 GiB, so that the address of a local fits a
// 32-bit field of game data.
#pragma once

#include <cstddef>

// Calls fn(arg) on a fresh stack of `stack_bytes` taken from the low arena and
// returns its result. The stack stays allocated for the life of the process; an
// inaccessible guard page lies below it, so an overflow faults at once.
int run_on_low_stack(std::size_t stack_bytes, int (*fn)(void*), void* arg);

// True when `address` lies on a stack made by run_on_low_stack (or below 4 GiB).
bool address_is_low(const void* address);
