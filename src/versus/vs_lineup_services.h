// What the versus lineup stage reads of services it does not own: the versus
// entry's globals (who joined, their ordinals, the match's player count, the
// winners), which the entry scene owns and answers
// (src/versus/vs_entry_helpers.cpp). Its overlay's tables are its own
// (src/versus/vs_lineup_data.h).
#pragma once

#include "hosting/types.h"

// ---- The versus entry's globals ----

// Whether player slot 0-3 has joined; its ordinal (255 absent); whether it
// won the last match.
bool vs_slot_joined(int slot);
u8 vs_slot_ordinal(int slot);
bool vs_slot_winner(int slot);
// The player count of the match.
int vs_match_player_count();
