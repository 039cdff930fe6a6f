// The stop taken when an invariant of the hosted image is broken: one line that
// begins "FATAL:" on standard error, then abort.
#pragma once

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
