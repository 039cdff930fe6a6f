// Process-attach work that must run before anything else in the process can take
// the console's addresses: the address-space pressure test (phase 1) and the
// fixed-range reservation run from the program's pre-initialisers, which the
// loader calls before the initialisers of any shared or preloaded library; the
// pressure test's later phase runs as an ordinary static initialiser.
#include "diag/probes/io_pressure.h"
#include "platform/env.h"
#include "qvo/io/io.h"

namespace {
void reserve_before_everything(int, char**, char** envp) {
    // The C library publishes the environment only after the pre-initialisers;
    // the switches read here need it now.
    env_adopt_at_process_start(envp);
    io_pressure_tls();
    io_tls_attach();
}
__attribute__((section(".preinit_array"), used)) void (*const g_reserve_before_everything)(int, char**, char**) =
    reserve_before_everything;

__attribute__((constructor(103))) void pressure_after_reservation() { io_pressure_run(2); }
}  // namespace
