// What the minimap marks besides the players and the stars: the nine shared
// cap-icon slots (the second list: each slot's actor, its icon kind and its
// visibility byte), the castle rabbit that carries the key, the eight cells of
// the bombs' map-marker table (the third list: a bomb in each filled cell, on
// the layer of its area byte), and whether a cap icon's actor is on the map
// layer now shown.
#include "src/actors/castle/rabbit.h"
#include "src/framework/actor.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/stage/cap_icons.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

s8 layer_of(const dActor_c* a) { return static_cast<s8>(Minimap::LayerForHeight(a->area, a->position.y, -1)); }

}  // namespace

bool map_second_object(int i, MapObject* out) {
    if (i < 0 || i >= kCapIconSlots || !out) return false;
    const CapIconSlot& slot = stage_words().capIconSlots[i];
    const auto* a = static_cast<const dActor_c*>(slot.actor.get());
    if (!a) return false;
    *out = MapObject{a->position.x, a->position.y, a->position.z, a->area, layer_of(a), slot.kind, slot.visible};
    return true;
}

bool map_third_object(int i, MapObject* out) {
    if (i < 0 || i >= kMapMarkerCells || !out) return false;
    const auto* a = static_cast<const dActor_c*>(stage_words().mapMarkers[i].get());
    if (!a) return false;
    *out = MapObject{a->position.x, a->position.y, a->position.z, a->area, a->area, 0, 1};
    return true;
}

bool map_rabbit(MapObject* out) {
    const dActor_c* a = dActor_c::FindWithActorId(kProfileRabbit, nullptr);
    if (!a || !out) return false;
    *out = MapObject{a->position.x, a->position.y, a->position.z, a->area, layer_of(a), 0, 1};
    return true;
}

bool cap_icon_on_minimap(const CapIcon* icon) {
    const s8 shown = hud_words().currentLayer;
    if (!icon || shown < 0) return false;
    const dActor_c* a = icon->actor.get();
    return a && layer_of(a) == shown;
}
