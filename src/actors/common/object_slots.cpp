// The object slot table: the number of active players, a play-order byte and
// a slot entry per player. A reset for n players gives each of the first n
// the null entry (an empty slot that is in play) and its own number as its
// order byte; the players from n to 3 are out of play (order 0xFF, no entry).
// State: an image band, so that a savestate carries it. Game thread.
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/actors/common/object_slots.h"

namespace {
struct ObjectSlots {
    u8 active;
    u8 order[kObjectSlotPlayers];
    u8 pad[3];
    P32<const ObjectSlotEntry> entries[kObjectSlotPlayers];
    ObjectSlotEntry null_entry;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ObjectSlots, vx_object_slots, 32);

void ResetObjectSlots(int n) {
    ObjectSlots& s = vx_object_slots;
    const int count = n < 0 ? 0 : n > kObjectSlotPlayers ? kObjectSlotPlayers : n;
    s.active = static_cast<u8>(count);
    for (int i = 0; i < kObjectSlotPlayers; ++i) {
        s.order[i] = i < count ? static_cast<u8>(i) : 0xFF;
        s.entries[i] = i < count ? &s.null_entry : nullptr;
    }
}

// The level boot's and the level change's reset for the game's player count.
void object_slots_reset(int players) { ResetObjectSlots(players); }

u8 object_slots_active() { return vx_object_slots.active; }
u8 object_slot_order(int player) {
    return player >= 0 && player < kObjectSlotPlayers ? vx_object_slots.order[player] : 0xFF;
}
const ObjectSlotEntry* object_slot_entry(int player) {
    return player >= 0 && player < kObjectSlotPlayers ? vx_object_slots.entries[player].get() : nullptr;
}
const ObjectSlotEntry* object_slot_null_entry() { return &vx_object_slots.null_entry; }
