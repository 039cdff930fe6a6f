// Process-attach work that must run before main and before anything else in the
// process can take the console's addresses: the address-space pressure test
// (phase 1), the fixed-range reservation, then the pressure test's later phase.
#include "diag/probes/io_pressure.h"
#include "qvo/io/io.h"

namespace {
__attribute__((constructor(101))) void pressure_before_reservation() { io_pressure_tls(); }
__attribute__((constructor(102))) void reserve_console_ranges() { io_tls_attach(); }
__attribute__((constructor(103))) void pressure_after_reservation() { io_pressure_run(2); }
}  // namespace
