// The runner of ST_SPECIAL's entry routine for the state's Init: the routine
// of the player's event kind through the game's per-kind table. A kind past
// the table, or an entry that is no plain address, runs nothing (one line for
// each such kind). The mode routines are Player::RunSpecialMode.
#pragma once

#include "hosting/types.h"

struct Player;

// Runs the entry routine of mSpecialKind: its answer, 0 when none ran.
s32 player_special_entry_run(Player* player);
