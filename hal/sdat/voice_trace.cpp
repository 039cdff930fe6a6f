/*
 * While the cached switch is on, formats a message into 512 bytes, cutting it at 511 characters;
 * callers supply their own newline.
 */
#include "hal/sdat/voice_trace.h"

#include <cstdarg>
#include <cstdio>

#include "host/settings/env_switch.h"

bool snd_voice_trace_on() {
    static const bool on = switch_present("VORNAX_VOICE_TRACE");
    return on;
}

void snd_voice_trace(const char* format, ...) {
    if (!snd_voice_trace_on()) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[vt] %s", line);
}
