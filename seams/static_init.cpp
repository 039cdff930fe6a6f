// Stand-ins until the game code's seats, relinks and static initialisers exist.
#include <cstdio>

#include "hosting/static_init.h"

__attribute__((weak)) void model_seats_install() {}
__attribute__((weak)) void collision_mesh_dispatch_install() {}
__attribute__((weak)) void model_dispatch_tables_install() {}
__attribute__((weak)) void game_static_init(int) {}
__attribute__((weak)) void common_actor_static_init(int) {}
// Without the game's heaps the boot cannot go on; say so, since start-up itself
// stops silently when the root heap is missing.
__attribute__((weak)) void cshim_Memory_CreateRootHeap() {
    std::fprintf(stderr, "[boot] the game's heaps are not built into this program yet; "
                         "start-up stops after the game data\n");
}
