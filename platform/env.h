// The process environment.
#pragma once

#include <string>

// The variable's value, or nullptr when it is unset.
const char* env_get(const char* name);
bool env_present(const char* name);
// Sets (overwriting) or removes a variable; false when the system refuses.
bool env_set(const char* name, const char* value);
bool env_unset(const char* name);
// A number that changes whenever env_set or env_unset changed the environment,
// so that a value read from it can be kept until the next change.
unsigned env_generation();
// The program's pre-initialisers run before the C library publishes the
// environment: they adopt the one the loader handed them (`envp`) so that the
// calls above work there. Does nothing once the environment is published.
void env_adopt_at_process_start(char** envp);
