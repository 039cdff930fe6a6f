// What the mushroom uses of services not built here: the giant form of its
// collector (the Player's, src/player/player_power_entries.cpp).
#pragma once

#include "hosting/types.h"

struct Player;

// The player becomes giant.
void Player_BecomeGiant(Player* player);
