// What savestates need of the world and of the host beside them, where no
// header below already declares it. The owners provide the bodies; until they
// are built, stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// The world's pointers: the console globals in the image that hold the
// player table (four 32-bit entries, the first the player), the camera
// pointer and the current level byte. Null when the image holds none.
u32* data_0209f394();
u32* data_0209f318();
u8* data_0209f2f8();

// The Player's binding word (what the census prints beside the paths).
u32 player_binding_word(const void* player);

// After a restore: the course music of the restored sublevel starts again
// (hal/level/course_hooks.h).
void course_restore_music();
