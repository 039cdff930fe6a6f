#include "frontend/menu/rozu_menu.h"

#include <cstdio>

#include "frontend/first_run/first_run.h"
#include "host/settings/env_switch.h"
#include "platform/message_box.h"

int rozu_menu_main() {
    if (first_run_assets_present()) return 1;
    char status[kStatusLineBytes] = "";
    bool quit = false;
    FirstRunUi ui;
    ui.status_line = status;
    ui.post_quit = [&quit] { quit = true; };
    if (first_run_extract(nullptr, ui)) return 1;
    if (quit) return 0;
    // The status line is what the menu would show; with no menu page yet it is
    // told on the play log and, when there is a display, in a box.
    std::fprintf(stderr, "[coop-menu] %s\n", status);
    if (display_available() && !switch_present("VORNAX_NO_DIALOG")) message_box_error("Vornax Co-op", status);
    return -1;
}
