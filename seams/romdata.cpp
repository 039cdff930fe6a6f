// Stand-in until the game-data loader is built: it only checks that the file is
// there, so a run without game data stops where the real loader would.
#include <cstdio>
#include <cstdlib>

#include "hosting/romdata.h"
#include "host/startup_error.h"
#include "platform/env.h"
#include "platform/paths.h"

__attribute__((weak)) void romdata_load() {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    std::string path = join_path(root ? root : ".", "build/assets/romdata.bin");
    if (file_exists(path)) return;
    std::fprintf(stderr, "FATAL: romdata: %s is missing\n", path.c_str());
    std::string text = "The game data is missing: " + path +
                       " was not found. Run the first-run extraction from your cartridge dump.";
    startup_error_report(text.c_str());
    std::exit(2);
}
