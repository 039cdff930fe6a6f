// What the level diagnostics need of the game: the player's floor-record path
// index and the egg's owner (stand-ins in seams/player.cpp and
// seams/common_actors.cpp), and the booted level's entrance table and path
// count, which hal/level/level_diagnostic_views.cpp reads from the tables the
// level's object loader published, with the save record's flags2 byte.
#pragma once

#include "hosting/types.h"
#include "src/actors/common/shared_routines.h"
#include "src/player/player_host_views.h"
#include "src/stage/stage_services.h"

struct dActor_c;

// The byte of the player's floor record that holds its path index (255 none),
// or null: src/player/player_host_views.h.
// The entrance table the game's entrance loader set (16-byte records) and its
// count; null and 0 when none.
const u8* level_entrance_words(int* count);
// The number of rows of the booted level's path table (6-byte records).
int level_path_count();
// Makes the player the owner of a spawned egg (actor 9).
void egg_owner_set(dActor_c* egg, void* player);

// The save record's flags2 byte.
u8 save_record_flags2();
// The 204 bytes of level globals before the entrance-table words, and the one
// further word the savestate hooks keep; null when not hosted.
u8* level_globals_block();
u32* level_globals_word();

// The level's path node table (three signed 16-bit whole-unit coordinates per
// node) is level_path_nodes() of src/framework/bg_actor.h.
// The game's two world bounds on the Y axis: world_y_bounds() of
// src/actors/common/shared_routines.h.

// The area-table view is the Stage's (src/stage/stage_services.h).
