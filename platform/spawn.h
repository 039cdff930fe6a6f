// Starting a fresh copy of this program.
#pragma once

#include <cstddef>

// The path of this program's executable; false when the system does not tell
// or it does not fit.
bool executable_path(char* buffer, std::size_t size);
// Starts the executable at `path` as a new process with no arguments beyond
// its name, the current environment and folder, and no inherited descriptors
// beyond the standard three. False on failure, with the system's error code in
// *error. The child is not waited for.
bool spawn_program(const char* path, unsigned long* error);
