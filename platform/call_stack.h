// The current call stack and the program's own load address, for fatal stops
// that print where they were reached from.
#pragma once

#include <cstddef>
#include <cstdint>

// Stores up to `max` return addresses of the calling thread's stack, innermost
// first, leaving out the `skip` innermost frames (the caller's own frame is 0).
// Returns the number stored.
std::size_t call_stack_capture(void** frames, std::size_t max, std::size_t skip);

// The address at which the program file's image begins.
std::uintptr_t program_image_base();
