// The players the minimap follows and marks: slot i's player actor (its
// position and area byte), and the local player, whom the map follows; and
// the star markers, the objects of the tracked-object table.
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/minimap.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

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

// Entry i of the tracked-object table: its actor, on the map layer the
// actor's height gives, with the entry's kind.
bool map_star_object(int i, MapObject* out) {
    StarSlot* slots = game_star_slots();
    if (i < 0 || i >= kStarSlotCount || !slots || !slots[i].owner) return false;
    const auto* a = static_cast<const dActor_c*>(slots[i].owner.get());
    const s32 layer = Minimap::LayerForHeight(a->area, a->position.y, -1);
    *out = MapObject{a->position.x, a->position.y, a->position.z, a->area, static_cast<s8>(layer), slots[i].kind, 1};
    return true;
}
