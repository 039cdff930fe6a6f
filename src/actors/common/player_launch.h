// Two routines that enemies and objects share to throw a player up into its
// launched state and to ask whether it is still in it.
//
// Start: none. Stop: none. State: the player's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Player;

// Throws the player up with vertical speed `vy`: a ground-pounding player is
// left alone (that test's non-zero result), a player without health too (0).
// Otherwise the speed is set, voice clip 40 and kind-0 sound 182 play at the
// player, it is marked as launched by an actor and enters its launched
// state: the change-state result.
s32 Player_LaunchUp(Player* player, fx32 vy);
// 1 while the player is in its launched state, else 0.
s32 Player_IsLaunched(const Player* player);
