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
// The same with the environment `envp` (NAME=value strings, null-terminated)
// instead of the current one. No shell is involved.
bool spawn_program_env(const char* path, char* const* envp, unsigned long* error);

// Test hook: a routine that takes the place of every spawn (null: spawn for
// real). It answers as the spawn would.
using SpawnHook = bool (*)(const char* path, char* const* envp, unsigned long* error);
void spawn_hook_for_test(SpawnHook hook);
