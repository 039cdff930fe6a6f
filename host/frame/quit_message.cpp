// The quit message and the message pump of the frame loop.
#include "host/frame/quit_message.h"

#include "host/frame/frame_loop_services.h"

namespace {
bool g_quit_posted = false;
}  // namespace

void post_quit_message() { g_quit_posted = true; }

bool message_pump() {
    if (!g_quit_posted) window_dispatch_events();
    bool quit = g_quit_posted;
    g_quit_posted = false;
    return quit;
}
