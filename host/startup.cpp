// The start-up sequence of the process: every step runs in a fixed order because
// later steps read what earlier ones set (the asset root before any file is
// opened, the play log before any tagged line, the console ranges before any game
// word, the game data before the static initialisers).
#include "host/startup.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hal/orvelfs.h"
#include "host/env_switch.h"
#include "host/playlog.h"
#include "host/startup_error.h"
#include "hosting/romdata.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "qvo/io.h"

namespace {

char g_stdout_buffer[64 * 1024];

void flush_stdout() { std::fflush(stdout); }

// Step 2: the asset root is the program's folder unless VORNAX_ASSET_ROOT is set;
// then it is also made the current folder. Failures print nothing (there is no
// play log yet).
bool fix_asset_root() {
    if (env_present("VORNAX_ASSET_ROOT")) return true;
    std::string path = program_path();
    if (path.empty() || path.size() > PATH_MAX - 1) return false;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (!env_set("VORNAX_ASSET_ROOT", folder.c_str())) return false;
    return set_current_dir(folder);
}

// Step 11: the console's address space.
bool bring_up_console_ranges() {
    startup_error_delete();
    if (!io_init()) {
        std::fprintf(stderr, "io_init failed\n");
        std::fputs(io_failure_report().c_str(), stderr);
        std::string text = io_failure_user_text();
        if (!text.empty()) startup_error_report(text.c_str());
        return false;
    }
    std::fprintf(stderr, "[io] fixed ranges: stage %d, %u attempt(s), lost %02x\n", io_ready_stage(),
                 io_attempt_count(), io_lost_mask());
    if (io_lost_mask() != 0) std::fputs(io_failure_report().c_str(), stderr);
    return true;
}

}  // namespace

int vornax_main() {
    if (!fix_asset_root()) return 2;

    // Step 5: both streams unbuffered while the fault hooks go in.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    // Step 8: standard output gets a fixed 64 KiB buffer, flushed at exit.
    std::setvbuf(stdout, g_stdout_buffer, _IOFBF, sizeof g_stdout_buffer);
    std::atexit(flush_stdout);

    playlog_start();  // step 9

    if (!bring_up_console_ranges()) return 2;  // step 11

    // Step 15: the game's data image, then the cartridge file system.
    romdata_load();
    orvelfs_boot();

    return 0;
}
