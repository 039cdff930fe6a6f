// The player count of a new game or a level: both count bytes of the player
// table and, for each of the four seats, whether it takes part and its slot
// number (called by the new-game and level set-ups); and the first byte of a
// player's 24-byte game record.
//
// Start: none. Stop: none. State: the player table's bytes (their owner's).
// Game thread only.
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
