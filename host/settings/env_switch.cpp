/*
 * Looks the variable up again on every call and keeps nothing; the functions differ only in how
 * they judge unset, empty and zero-like text.
 */
#include "host/settings/env_switch.h"

#include <cstdlib>
#include <cstring>

#include "platform/env.h"

bool switch_present(const char* name) { return env_get(name) != nullptr; }

bool switch_zero_off(const char* name) {
    const char* v = env_get(name);
    return v && std::strcmp(v, "0") != 0;
}

bool switch_default_on(const char* name) {
    const char* v = env_get(name);
    return !v || std::strcmp(v, "0") != 0;
}

bool switch_nonzero_on(const char* name) {
    const char* v = env_get(name);
    // Tests the first character only, so "01" is off here but on for switch_zero_off.
    return v && v[0] != '\0' && v[0] != '0';
}

long switch_number(const char* name, long fallback) {
    const char* v = env_get(name);
    if (!v) return fallback;
    return std::strtol(v, nullptr, 10);
}

bool switch_nonempty(const char* name) {
    const char* v = env_get(name);
    return v && v[0] != '\0';
}
