#include "platform/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool executable_path(char* buffer, std::size_t size) {
    if (!buffer || size < 2) return false;
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= size - 1) return false;
    buffer[n] = '\0';
    return true;
}

namespace {
SpawnHook g_hook = nullptr;
}  // namespace

void spawn_hook_for_test(SpawnHook hook) { g_hook = hook; }

bool spawn_program(const char* path, unsigned long* error) { return spawn_program_env(path, environ, error); }

bool spawn_program_env(const char* path, char* const* envp, unsigned long* error) {
    if (error) *error = 0;
    if (g_hook) return g_hook(path, envp, error);
    if (!path || !*path) {
        if (error) *error = ENOENT;
        return false;
    }
    // The child is not ours to wait for: it outlives this process. It inherits
    // no descriptor beyond the standard three, and starts with the default
    // signal mask so a blocked signal here does not carry over.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setflags(&attributes, flags);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path, &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = static_cast<unsigned long>(rc);
        return false;
    }
    return true;
}
