// The editor channel's switches: its port, 7355 unless VORNAX_EDITOR_PORT names
// another one for this run (a second copy of the program, a test of its own),
// and the one reader of a ranged number the channel's switches share.
#include <cstdio>
#include <cstdlib>

#include "mods/editor/editor_channel.h"
#include "platform/env.h"

long editor_switch_number(const char* name, long lo, long hi, long fallback, const char* what) {
    const char* v = env_get(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end == '\0' && n >= lo && n <= hi) return n;
    std::fprintf(stderr, "[editor] %s=%s is not %s %ld..%ld; using %ld\n", name, v, what, lo, hi, fallback);
    return fallback;
}

u16 editor_channel_port() {
    return static_cast<u16>(editor_switch_number("VORNAX_EDITOR_PORT", 1, 65535, kEditorPort, "a port"));
}
