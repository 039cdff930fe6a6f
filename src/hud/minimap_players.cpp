// The players the minimap follows and marks: slot i's player actor (its
// position and area byte), and the local player, whom the map follows.
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/minimap.h"

namespace {
bool of_actor(void* actor, MapObject* out) {
    if (!actor) return false;
    const auto* a = static_cast<const dActor_c*>(actor);
    *out = MapObject{a->position.x, a->position.y, a->position.z, a->area, -1, 0, 1};
    return true;
}
}  // namespace

bool map_player(int slot, MapObject* out) { return slot >= 0 && slot < kMapPlayers && of_actor(game_player_actor(slot), out); }
bool map_followed_object(MapObject* out) { return of_actor(game_player_actor(hud_local_slot()), out); }
