// Stand-ins for the game's soft reset and download-play restart until they are
// built: each ends the run with its reason.

#include <cstdio>
#include <cstdlib>

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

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
