// What the power flower and the endless-stairs zone use of services not built
// here: the character powers of the Player. Its owner provides the body; until
// then the stand-in in seams/power_flower_actors.cpp does.
#pragma once

#include "hosting/types.h"

struct Player;

// The power of character 0-3 given to the player.
void Player_GivePowerOfCharacter(Player* player, u32 character);
