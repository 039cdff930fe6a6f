// What the band needs of services built elsewhere. Bodies live with their
// owners; until they are built, stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// The console address of the scene object the minigame framework holds as
// current, or 0 when there is none.
u32 mg_current_scene();
