/*
 * Extracts the demo cartridge, moves the process into its folder, sets a headless level 1 run in
 * the environment and calls the program's main on a separate stack; folder and environment stay
 * changed afterwards.
 */
#include "tests/support/demo_level_in_process.h"

#include <unistd.h>

#include <string>

#include "host/startup/startup.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "tests/support/demo_road.h"

int play_demo_level_in_process(const TempDir& dir, int frames) {
    place_demo_cartridge(dir);
    if (chdir(dir.path().c_str()) != 0) return -1;
    use_demo_folder_in_process(dir);
    env_set("VORNAX_NO_PLAYLOG", "1");
    env_set("VORNAX_LEVEL", "1");
    env_set("VORNAX_SCENE_FRAMES", std::to_string(frames).c_str());
    env_unset("DISPLAY");
    env_unset("WAYLAND_DISPLAY");
    return run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
}
