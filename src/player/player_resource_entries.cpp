// The C entries of the Player's table for its resources, in a unit of their own:
// a program that reaches the resource methods from elsewhere does not also
// take these entries (the seat tests give their own).
#include "hosting/seats/player_services.h"
#include "src/player/player.h"

s32 cshim_Player_InitResources(Player* player) { return player->InitResources(); }
s32 cshim_Player_CleanupResources(Player* player) { return player->CleanupResources(); }
