#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void fatal(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A caller may write the whole line itself, prefix and line end included.
    const bool prefixed = std::strncmp(line, "FATAL: ", 7) == 0;
    const std::size_t length = std::strlen(line);
    const bool ended = length > 0 && line[length - 1] == '\n';
    std::fprintf(stderr, "%s%s%s", prefixed ? "" : "FATAL: ", line, ended ? "" : "\n");
    std::fflush(stderr);
    std::abort();
}
