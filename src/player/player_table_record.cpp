// Recording an actor in a slot of the player table.
#include <cstdio>

#include "hosting/p32.h"
#include "src/player/player_table.h"

void game_player_actor_set(int slot, void* player) {
    if (slot < 0 || slot >= kPlayerTableSlots) {
        std::fprintf(stderr, "[player-table] slot %d is outside the table's %d slots -- not recorded\n", slot,
                     kPlayerTableSlots);
        return;
    }
    data_0209f394()[slot] = p32_narrow(player);
}
