// Stand-ins for what the Player's console table forwards to until the Player
// class is built: the table and the state objects are host storage in place
// of the image's (the state objects' cells are empty, so the state cells'
// check finds every cell empty), the main methods report done, the
// behaviour does nothing, and there is no PLAYER profile
// record and no create function, so the registry does not seat the row.

#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"
#include "hosting/states/player_state_cells.h"
#include "seams/weak.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

WEAK ActorSeat& image_Player_table() {
    static ActorSeat table;
    return table;
}
WEAK PlayerState* image_player_state_object(u32 index) {
    static PlayerState objects[kPlayerStateObjects];
    return index < kPlayerStateObjects ? &objects[index] : nullptr;
}
WEAK u8 player_entry_logic_byte() { return 0; }
WEAK s32 cshim_Player_InitResources(Player*) { return 1; }
WEAK s32 cshim_Player_CleanupResources(Player*) { return 1; }
WEAK s32 player_behavior_host(Player*) { return 1; }
WEAK SpawnInfo* player_spawn_info() { return nullptr; }
WEAK void* player_create() { return nullptr; }
