// What the shared spawn helpers use of actor classes not built yet: the
// records of the egg (DINNET_EGG), the stars, the star marker, the key and
// the NUMBER (the classes' owners provide the bodies; until then the
// stand-ins in seams do: no record, and every helper that needs one does
// nothing), and the key's pose files (the game data's).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

struct dActor_c;
struct ModelAnim;
struct Player;
struct SharedFilePtr;

// The egg's words the break reads and writes: the content byte (bits 2-5 the
// coins, bit 6 a blue coin, bit 7 a silver star), the drop index, one done
// byte per drop index 0..4, its entry in the 12-entry slot table, the broken
// byte and its owner. False for an actor that is not an egg.
inline constexpr u8 kEggDrops = 5;
struct EggRecord {
    u8* content;
    u8* dropIndex;
    u8* dropDone;  // kEggDrops bytes
    u8* slotEntry;
    u8* broken;
    dActor_c* owner;
};
bool dinnet_egg_record(dActor_c* egg, EggRecord* out);

// A star's serial id of its star marker (0 none) and its state row; false
// for an actor that is not a star.
struct StarRecord {
    u32* markerId;
    u32* state;
};
bool star_record(dActor_c* star, StarRecord* out);

// A star marker's link to its star (the star's serial id, state byte and
// spawn slot, -1 none) and its own state byte and link flag byte (bit 0);
// false for an actor that is not a star marker.
struct StarMarkerRecord {
    u32* starId;
    u8* starState;
    s16* starSlot;
    u8* state;
    u8* linkFlags;
};
bool star_marker_record(dActor_c* marker, StarMarkerRecord* out);

// The key's body model, pose word and variant (0..7); false for another actor.
struct KeyRecord {
    ModelAnim* body;
    u32* pose;
    u8 variant;
};
bool key_record(dActor_c* key, KeyRecord* out);
// The five pose animation handles (entry 0 unused), the game data's under
// key.pose_files; null without them.
P32<SharedFilePtr>* key_pose_files();

// The NUMBER's display word and its link to a player (its class keeps both).
void number_display_set(dActor_c* number, u32 value);
void number_link_player(dActor_c* number, Player* player);
// The number's record of the actor it counts: its serial id and the height
// from that actor up to the number.
void number_link_actor(dActor_c* number, u32 serial_id, fx32 height);

// What a broken block holds is let go: a red coin's holder word is cleared,
// an item tag's released byte set.
void red_coin_holder_clear(dActor_c* coin);
void item_tag_released_set(dActor_c* tag);
// A block's class saves its death in the level part (its own level flag).
bool actor_saves_death(const dActor_c* actor);
