// Stand-ins for the game's save-data queries until they are built: every area
// is shown, every level is part 0 and belongs to no course, and the record
// table takes nothing.

#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/scene_services.h"

WEAK bool IsAreaShowing(s8) { return true; }

// The record table takes nothing; no level belongs to a course.
WEAK void Table28_SetHalfword(u32, u16) {}

// No unlock bookkeeping.
WEAK void save_unlock_bookkeeping() {}
