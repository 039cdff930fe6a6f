// The minigame part of the save data's shared record as the menu writes it:
// the unlock word (bit k unlocks launch row 8 + k, bit 31 says the records
// were set to their defaults), the played word (rows 8..35) and the played
// byte after it (rows 0..7), ahead of the record table. Game thread only.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kMgMenuUnlockOffset = 4, kMgMenuPlayedOffset = 8, kMgMenuPlayedByteOffset = 12;
inline constexpr u32 kMgMenuRecordsInitialised = 1u << 31;

struct MgMenuSave {
    u32* unlock;
    u32* played;
    u8* playedByte;
};
MgMenuSave mg_menu_save();
// Sets the played bit of a row (no other bit changes).
void mg_menu_mark_played(int row);
