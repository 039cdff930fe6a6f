// What the power flower and the endless-stairs zone use of data and services
// not built here: the flower's two model files and its module's state rows
// with the cartridge's routines (game data: build inputs, none in a build
// without them), and the character powers of the Player. The owners provide
// the bodies; until then the stand-ins in seams/power_flower_actors.cpp do.
#pragma once

#include "hosting/types.h"

struct ActorStateEx;
struct Player;
struct SharedFilePtr;

// Model file 0 (the bud) or 1 (the flower); null when this build carries none.
SharedFilePtr* power_flower_model_file(u32 which);

// The flower's three state rows in the module's data and the cartridge's own
// routine of each of the six halves (row 0 enter, row 0 tick, ... row 2
// tick). Null when the module's data is not in the image.
struct PowerFlowerStateRows {
    ActorStateEx* rows;    // 3
    const u32* rom_words;  // 6
};
const PowerFlowerStateRows* power_flower_state_rows();

// The power of character 0-3 given to the player.
void Player_GivePowerOfCharacter(Player* player, u32 character);
