// The stop taken when an invariant of the hosted image is broken: one line that
// begins "FATAL:" on standard error, then abort. The prefix and the line end are
// added unless the format already has them.
#pragma once

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
