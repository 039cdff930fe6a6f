// What the mushroom uses of data and services not built here: its model files
// and the per-type flag table of the game's data (build inputs: none in a
// build without them; until they come the stand-ins in
// seams/one_up_mushroom_actors.cpp answer), and the giant form of its
// collector (the Player's, src/player/player_giant_entry.cpp).
#pragma once

#include "hosting/types.h"

struct Player;
struct SharedFilePtr;

// The model file of actor 276 or 277, or (piece true) the shared model file
// the spinning pieces draw; null when this build carries none.
SharedFilePtr* mushroom_model_file(u16 profile, bool piece);
// The two flags of each of the fourteen types: byte 0 switches the hit
// cylinder off, byte 1 clears bit 0 of the actor's flag word (null: none
// carried, both clear).
struct MushroomTypeFlags {
    u8 cylinderOff;
    u8 clearFlag0;
};
const MushroomTypeFlags* mushroom_type_flags();
// The player becomes giant.
void Player_BecomeGiant(Player* player);
