// A compile-time look at a printf format that a table holds as data: the
// letters of its conversions, in order, so that a table of whole lines can
// prove each line takes the arguments its printer passes. Flags, width,
// precision and length modifiers are skipped; "%%" is no conversion.
#pragma once

// Stops the program on a table's own line, filled with its arguments.
[[noreturn]] void fatal_table_line(const char* line, ...);

constexpr bool format_conversions_are(const char* format, const char* letters) {
    const char* f = format;
    const char* want = letters;
    while (*f) {
        if (*f++ != '%') continue;
        if (*f == '%') {
            ++f;
            continue;
        }
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') ++f;
        while (*f >= '0' && *f <= '9') ++f;
        if (*f == '.') {
            ++f;
            while (*f >= '0' && *f <= '9') ++f;
        }
        while (*f == 'l' || *f == 'h' || *f == 'z') ++f;
        if (!*f || *want != *f) return false;
        ++f;
        ++want;
    }
    return *want == '\0';
}
