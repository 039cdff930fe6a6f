// The player count of a new game or a level: both count bytes (the live count
// and the player table's) and, for each of the four seats, whether it takes
// part and its slot number (called by the new-game and level set-ups); the
// first byte of a player's 24-byte game record; and this console's player
// index.
//
// Start: one player, this console player 0. Stop: none. State: the live count,
// the local index and the saved record byte in the console image
// (player_count.cpp); the player table's bytes are their owner's. Game thread
// only.
#pragma once

#include "hosting/types.h"

inline constexpr int kPlayerSeats = 4;
inline constexpr u8 kNoSlotNumber = 255;

// Both count bytes := n; seats below n active with their own number as slot
// number, the others (up to seat 3) inactive with no slot. A count above four
// fills the four seats only.
void SetPlayerCount(u8 n);

// The first byte of player a's 24-byte game record := value (nothing for a
// player without a record); for the local player's slot the copy beside the
// save record too.
void SetPlayerByte(int player, u8 value);

// This console's player index (0 the host), the live player count, and their
// setters (src/level/level_objects_services.h, src/game_services.h).
int GetLocalPlayerIndex();
// The copy of the local player's first record byte beside the save record.
u8 save_player_byte_copy();
