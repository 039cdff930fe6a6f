// Sprite definitions of the game's data kept one after the other in one
// block: each is a run of 8-byte OAM entries (attributes 0 and 1, then
// attribute 2 with 0xFFFF in the high half of the run's last entry), the form
// OAM::DrawSprite walks. Pure: reads only the block it is given.
#pragma once

#include "hosting/types.h"

// Definition `index` of the block of `count` entries, or null when the block
// ends before it does (a run without its last entry is not a definition).
const void* sprite_definition(const u32 (*entries)[2], u32 count, u32 index);
