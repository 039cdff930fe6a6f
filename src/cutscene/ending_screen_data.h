// The sprite definitions of the ending screens. The game data keeps each group
// of them one after the other in one block: a definition is a run of 8-byte
// entries (attributes 0 to 2, then a halfword that is 0xFFFF on the run's last
// entry), the form the OAM drawers walk to the last entry.
#pragma once

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

// Definition `index` of a block of `count` entries; null when the block ends
// before that definition does (a run without its last entry is none, and is
// told once).
const void* cutscene_sprite_in_block(const u16 (*entries)[4], u32 count, u32 index);
