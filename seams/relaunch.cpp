// Stand-ins for the relaunch of the program until it is built: no relaunch
// starts, and the game's soft reset and download-play restart end the run with
// their reason.

#include <cstdio>
#include <cstdlib>

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK int relaunch_self(int, int) { return 0; }
WEAK unsigned long relaunch_last_error() { return 0; }
WEAK int quit_to_title(int) { return 0; }

WEAK void game_soft_reset() {
    std::fprintf(stderr, "[boot_hw] the game asked for its soft reset; the relaunch is not built into this program yet, so the run ends here\n");
    std::fflush(stderr);
    std::exit(0);
}
WEAK void download_play_restart() {
    std::fprintf(stderr, "[boot_hw] the game asked for its download-play restart; the relaunch is not built into this program yet, so the run ends here\n");
    std::fflush(stderr);
    std::exit(0);
}
