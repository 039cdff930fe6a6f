// The process entry. Game code stores the addresses of locals in 32-bit fields,
// so everything after this point runs on a stack below 4 GiB.
#include <cstring>

#include "frontend/first_run/first_run.h"
#include "host/startup/startup.h"
#include "platform/low_stack.h"

namespace {
constexpr unsigned long kMainStackBytes = 64ul << 20;

int run_main(void*) { return vornax_main(); }
}  // namespace

int main(int argc, char** argv) {
    // `vornax --extract [DUMP]`: extract the game data from a cartridge dump
    // into the asset root, then exit (0 done, 1 failed). No game code runs.
    if (argc >= 2 && std::strcmp(argv[1], "--extract") == 0) return extract_command(argc - 2, argv + 2);

    return run_on_low_stack(kMainStackBytes, run_main, nullptr);
}
