// The widen probe's exit report and the registrations of the exit teardown's
// reports at their place in the static initialisers' order.
#include "host/frame/exit_teardown.h"

#include <cstdio>
#include <cstdlib>

#include "hal/threads/boot2_thread.h"
#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"

void widen_probe_report() {
    static const bool on = switch_nonzero_on("VORNAX_WIDEN_PROBE");
    if (!on) return;
    unsigned long calls = 0, declined = 0;
    clipper_widen_counts(&calls, &declined);
    std::fprintf(stderr, "[widen] total calls %lu, scene frames declined %lu\n", calls, declined);
}

void exit_teardown_register_tables() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit(widen_probe_report);
}

void exit_teardown_register_thread_report() { thread_exit_report_register(); }
