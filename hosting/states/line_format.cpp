/*
 * Formats a table's printf line into a fixed stack buffer and hands the finished text to fatal.
 */
#include "hosting/states/line_format.h"

#include <cstdarg>
#include <cstdio>

#include "platform/fatal.h"

void fatal_table_line(const char* line, ...) {
    char text[512];
    va_list args;
    va_start(args, line);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Text past 511 characters is cut off.
    std::vsnprintf(text, sizeof text, line, args);
#pragma GCC diagnostic pop
    va_end(args);
    fatal("%s", text);
}
