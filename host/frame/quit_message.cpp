// The quit message and the message pump of the frame loop.
#include "host/frame/quit_message.h"

#include <cstdio>
#include <cstdlib>

#include "host/frame/frame_loop_services.h"
#include "platform/terminate_signal.h"

namespace {
bool g_quit_posted = false;
}  // namespace

void post_quit_message() { g_quit_posted = true; }

bool message_pump() {
    if (!g_quit_posted) window_dispatch_events();
    // A terminate signal is the system's quit message.
    bool quit = g_quit_posted || terminate_requested();
    g_quit_posted = false;
    return quit;
}

void wait_message_pump() {
    if (!message_pump()) return;
    // The frame cannot complete while the game waits on the other end, so
    // the quit ends the process here; the exit ends the wireless session,
    // which tells the other end this one has left.
    std::fprintf(stderr, "[loop] quit while the game waited on the session: leaving it and ending\n");
    std::fflush(nullptr);
    std::exit(0);
}
