// The player's warp, which the host's debug menu asks for: the player put down
// at a place facing an angle, at rest. Start and stop: none. State: the
// player's own fields. Game thread.
#pragma once

#include "hosting/types.h"

// Puts the player at a place (whole units x 4096) facing `angle`, its speeds
// zeroed; nothing without a player.
void player_warp_to(void* player, s32 x, s32 y, s32 z, s16 angle);
