// The editor channel's port: 7355, unless VORNAX_EDITOR_PORT names another one
// for this run (a second copy of the program, a test of its own).
#include <cstdio>
#include <cstdlib>

#include "mods/editor/editor_channel.h"
#include "platform/env.h"

u16 editor_channel_port() {
    const char* v = env_get("VORNAX_EDITOR_PORT");
    if (!v || !*v) return kEditorPort;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 65535) return static_cast<u16>(n);
    std::fprintf(stderr, "[editor] VORNAX_EDITOR_PORT=%s is not a port 1..65535; using %u\n", v, kEditorPort);
    return kEditorPort;
}
