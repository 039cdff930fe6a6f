// vornax_pack_probe: runs every layout check of the table set it is linked with,
// in module order, and exits 0. The tests build it from a set whose packs were
// misplaced on purpose and compare what the checks print. With "--minigame
// seats" it runs instead the minigame scenes' module set-ups as the scene
// registration runs them (the graphics block, then the menu twice); with
// "--minigame mount ID..." it mounts the minigame overlays for each class id
// in turn, as the spawn gate does. It ends
// without the exit reports of what it links in: only the lines it is for.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/modules/module_data.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/minigame_module_seats.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--minigame") == 0 && std::strcmp(argv[2], "seats") == 0) {
        mg_seat_graphics_block();
        hosted_scene_seat(5, nullptr);
        hosted_scene_seat(5, nullptr);
        std::fflush(stderr);
        std::_Exit(0);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--minigame") == 0 && std::strcmp(argv[2], "mount") == 0) {
        for (int i = 3; i < argc; ++i) mg_mount_overlays(static_cast<u32>(std::strtoul(argv[i], nullptr, 10)));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].check) set.modules[i].check();
    std::fflush(stderr);
    std::_Exit(0);
}
