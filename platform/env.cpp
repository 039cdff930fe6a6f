/*
 * Wraps the process environment and counts the successful changes made through it, so code that
 * keeps a parsed value can compare env_generation to know when to read again.
 */
#include "platform/env.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {
std::atomic<unsigned> g_generation{0};

bool changed(bool ok) {
    if (ok) g_generation.fetch_add(1, std::memory_order_release);
    return ok;
}
}  // namespace

const char* env_get(const char* name) { return std::getenv(name); }
bool env_present(const char* name) { return std::getenv(name) != nullptr; }
bool env_set(const char* name, const char* value) { return changed(setenv(name, value, 1) == 0); }
bool env_unset(const char* name) { return changed(unsetenv(name) == 0); }
unsigned env_generation() { return g_generation.load(std::memory_order_acquire); }

void env_adopt_at_process_start(char** envp) {
    // Only a null environ is filled in. The array is adopted without copying, so it must outlive
    // its use.
    if (!environ && envp) {
        environ = envp;
        changed(true);
    }
}
