// The game's player table: one 32-bit actor word per player slot (null for an
// empty slot), in the console image so that a savestate carries it. Its first
// word is the game's player pointer: the savestate reads it, and the level's
// entrance loader records each seat's Player here, which the camera, the
// actors' closest-player search and the HUD then follow. Beside it the game's
// current-character byte.
//
// Start: every slot empty (the image's zero bytes). Stop: none. State: the
// bands of the two units. Game thread only.
#pragma once

#include "hosting/types.h"

inline constexpr int kPlayerTableSlots = 16;

// The table's words, slot 0 first.
u32* data_0209f394();
// The actor of a slot; null for an empty slot and a slot outside the table.
void* game_player_actor(int slot);
// Records the actor of a slot (null empties it); a slot outside the table is
// refused with one line.
void game_player_actor_set(int slot, void* player);

// The seat bytes beside the table (player_table_seats.cpp): the table's copy
// of the player count, and each of the four seats' active byte and slot number
// (kNoSeatSlot: none). A seat outside 0-3 is inactive with no slot;
// player_seat_bytes_set refuses it with one line. The setters and
// player_seat_active are declared in src/level/level_objects_services.h.
inline constexpr int kPlayerTableSeats = 4;
inline constexpr u8 kNoSeatSlot = 255;
u8 game_player_count_copy();
u8 player_seat_slot_number(int seat);

// The game's current-character byte (0 Pello .. 3 Dinnet): the character the
// entrance spawns the local player as.
u8 game_current_character_byte();
void game_current_character_byte_set(u8 character);
