// What the scene tests set and stand in for around the scenes: the local
// player's touch record (the game's own), the message system's advance keys (the game's own),
// the interface sounds played, and the level's course table (bound under its
// key).
#pragma once

#include <vector>

#include "hosting/types.h"

namespace scene_doubles {
extern u8* const touch;    // player 0's touch record: touching, new touch, x, y
// The keys the advance test sees as newly pressed: every player's newly
// pressed word of the game's pad-state block, whichever is current.
void advance_keys_set(u16 keys);
extern std::vector<u32> sounds;
// Level l belongs to course courses[l] (-1 none); bind_courses binds the
// table under its key for the rest of the program.
extern s8 courses[52];
void bind_courses();
}  // namespace scene_doubles
