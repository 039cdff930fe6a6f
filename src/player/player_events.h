// The runners of ST_SPECIAL's event routines for the state's frame: the entry
// routine of the player's event kind (through the game's per-kind table) and
// the mode routine of its mode. A kind past the table, or an entry that is no
// plain address, runs nothing (one line for each such kind); a mode without a
// routine of its own only animates.
#pragma once

#include "hosting/types.h"

struct Player;

// Runs the entry routine of mSpecialKind: its answer, 0 when none ran.
s32 player_special_entry_run(Player* player);
// Runs the mode routine of mStep; whether one ran is in *ran (modes 3, 6, 19,
// 22, 23 are the frame's own). The routine's answer, 0 when none ran.
s32 player_event_mode_run(Player* player, bool* ran);
