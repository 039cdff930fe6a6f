// Stand-ins for what the Player's console table forwards to until the Player
// class and its state hosting are built: the table is host storage in place of
// the image's, there are no state objects and no state wrappers (so the state
// cells' check finds every cell empty), the main methods report done, the
// behaviour does nothing, the destructor destroys the dActor_c part (the
// Player's own members do not exist yet), the constructor builds only the
// dActor_c part on the Player's table, and there is no PLAYER profile record,
// so the registry does not seat the row.

#include <new>

#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"
#include "hosting/states/player_state_cells.h"
#include "seams/weak.h"
#include "src/framework/actor.h"

WEAK ActorSeat& image_Player_table() {
    static ActorSeat table;
    return table;
}
WEAK void* player_state_object_by_index(u32) { return nullptr; }
WEAK std::span<const PlayerStateWrapper> player_state_wrapper_map() { return {}; }
WEAK Player* cshim_Player_ctor(Player* player) {
    auto* actor = ::new (static_cast<void*>(player)) dActor_c();
    seat_bind(actor, image_Player_table());
    return player;
}
WEAK s32 cshim_Player_InitResources(Player*) { return 1; }
WEAK s32 cshim_Player_CleanupResources(Player*) { return 1; }
WEAK void cshim_Player_Dtor(Player* player) { dactor_detail::destroy(reinterpret_cast<dActor_c*>(player)); }
WEAK s32 player_behavior_host(Player*) { return 1; }
WEAK SpawnInfo* player_spawn_info() { return nullptr; }
