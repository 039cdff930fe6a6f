// What the level diagnostics need of the game that is not built yet: the
// player's floor-record path index, the booted level's entrance table and path
// count, and the egg's owner. Their stand-ins are in seams/player.cpp,
// seams/level_boot.cpp and seams/common_actors.cpp.
#pragma once

#include "hosting/types.h"

struct dActor_c;

// The byte of the player's floor record that holds its path index (255 none),
// or null.
u8* player_floor_path_index(void* player);
// The entrance table the game's entrance loader set (16-byte records) and its
// count; null and 0 when none.
const u8* level_entrance_words(int* count);
// The number of rows of the booted level's path table (6-byte records).
int level_path_count();
// Makes the player the owner of a spawned egg (actor 9).
void egg_owner_set(dActor_c* egg, void* player);
