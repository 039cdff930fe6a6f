// The actor a slot of the player table holds.
#include "hosting/p32.h"
#include "src/player/player_table.h"

void* game_player_actor(int slot) {
    if (slot < 0 || slot >= kPlayerTableSlots) return nullptr;
    return p32_widen<void>(data_0209f394()[slot]);
}
