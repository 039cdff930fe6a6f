// What the band needs of services built elsewhere. Bodies live with their
// owners; until they are built, stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// The console address of the scene object the minigame framework holds as
// current, or 0 when there is none.
u32 mg_current_scene();
// The current minigame scene's profile id, or -1 when there is none or the id
// is 512 or more.
int mg_current_scene_id();
// The game's gap G between the two screens of the current minigame, in console
// rows (the framework's word after its current-minigame pointer); 0 for none.
s32 mg_framework_gap();
