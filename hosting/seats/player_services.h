// What the Player's console table uses of the Player class and of the
// Player's state hosting, which are not built yet. Their owners provide the
// bodies; until then the stand-ins in seams/player_methods.cpp do.
#pragma once

#include "hosting/actors/actor_registry.h"
#include "hosting/types.h"

struct Player;

// The host body of the behaviour slot: the mod hooks around Player::Behavior.
s32 player_behavior_host(Player* player);
// The drawing of one player (the Player's drawing, src/player).
void player_render_host(void* player);

