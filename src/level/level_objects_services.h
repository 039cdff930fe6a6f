// What the level object tables use of services beside them: the player seats
// and the player table, and the level object's own file. (The object-id
// table, the kind-9 profile and flag tables and the entrance-wipe table are
// the game data's, read under their keys.) Their owners provide the bodies;
// until then the stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// Whether player seat n is active and the character it chose.
bool player_seat_active(int seat);
u8 player_seat_character(int seat);
// Sets the player table's entry of a seat (null for an inactive seat).
void game_player_actor_set(int seat, void* player);
// The live player count and this console's player index as the entrance
// wrapper lowers and restores them around the game's loader.
void game_player_count_set(u8 count);
void local_player_index_set(int index);
// The player table's other player-count byte, and a seat's active byte and
// slot-number byte (seats 0-3; 255: no slot), which SetPlayerCount writes.
void game_player_count_copy_set(u8 count);
void player_seat_bytes_set(int seat, u8 active, u8 slot_number);
// The copy of the local player's first record byte kept beside the save
// record, which SetPlayerByte writes.
void save_player_byte_copy_set(u8 value);
// Loads the level file, prepares it, hands it to the level object, publishes
// the two values it gives (offsets -100.0 and +100.0) and runs the level
// object's first set-up step.
void level_object_take_file(void* level_object, u16 file_id);
// The host's starts for the versus players the entrance table does not cover
// (the table's records and the first record the loader used).
void vs_extra_player_starts(const void* table, const void* first_record);

// ---- What the level loaders give the level path above them ----

// Loads the level's collision and objects (record, entrance, collider).
void LoadClsnAndObjects(void* level_record, int entrance, void* collider);
// What the extra starts read of the game's entrance record: its position
// (whole units), rotation, parameter word and record number; false when the
// record is not inside the table.
struct EntranceView {
    s32 x, y, z;
    u16 rotation[3];
    u32 param;
    u32 record;
};
bool entrance_record_view(const void* table, const void* record, EntranceView* out);
