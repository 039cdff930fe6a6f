// What the level exit asks of services not built yet: the game's exit-kind
// byte (how the player came through an exit, which the next level's entrance
// reads) and the save byte that keeps the level-8 exit while it is 1. The
// owners provide the bodies; until then the stand-ins in
// seams/castle_grounds.cpp do.
#pragma once

#include "hosting/types.h"

struct dActor_c;

u8& level_exit_kind_byte();
u8 level_exit_save_byte();
