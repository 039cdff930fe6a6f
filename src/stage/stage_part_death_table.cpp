// The 64-byte death table of a level part: part n's 16 words of the level's
// 48-word table of level-part flag bits. (A unit of its own, so that the actor
// base's tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/framework/actor_services.h"

const u32* level_part_death_table(s32 part) { return part >= 0 && part < 3 ? defeated_object_table() + 16 * part : nullptr; }
