// Terminate and interrupt signals noted in a flag.
#include "platform/terminate_signal.h"

#include <signal.h>

namespace {

volatile sig_atomic_t g_requested = 0;
bool g_installed = false;

void on_terminate(int) { g_requested = 1; }

}  // namespace

void terminate_signals_install() {
    if (g_installed) return;
    g_installed = true;
    struct sigaction sa = {};
    sa.sa_handler = on_terminate;
    sigemptyset(&sa.sa_mask);
    // The handler is taken back after the first signal: a second one, while
    // the first is still ending the process, ends it at once.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool terminate_requested() { return g_requested != 0; }
