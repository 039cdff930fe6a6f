#include "platform/env.h"

#include <cstdlib>
#include <unistd.h>

const char* env_get(const char* name) { return std::getenv(name); }
bool env_present(const char* name) { return std::getenv(name) != nullptr; }
bool env_set(const char* name, const char* value) { return setenv(name, value, 1) == 0; }
bool env_unset(const char* name) { return unsetenv(name) == 0; }

void env_adopt_at_process_start(char** envp) {
    if (!environ && envp) environ = envp;
}
