/*
 * Filters an environment value down to a short suffix for file names.
 */
#include "host/startup/instance.h"

#include <cstring>

#include "platform/env.h"

std::string instance_suffix_of(const char* value) {
    if (!value || std::strlen(value) >= 64) return {};
    std::string suffix = ".";
    // The dot counts towards the 16; "a b/c" gives ".abc".
    for (const char* c = value; *c && suffix.size() < 16; ++c) {
        char ch = *c;
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                  ch == '_';
        if (ok) suffix += ch;
    }
    return suffix.size() > 1 ? suffix : std::string{};
}

const char* instance_suffix() {
    // Being static, the string keeps the returned pointer valid between calls.
    static const std::string suffix = instance_suffix_of(env_get("VORNAX_INSTANCE"));
    return suffix.c_str();
}
