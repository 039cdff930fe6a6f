// The scene's texture-animation table as the level model's binding reads it:
// each area's texture-animation data, inside the level's data. (A unit of its
// own, so that tests can stand in for it.)
#include "src/models/animation.h"
#include "src/stage/stage.h"

void* scene_texture_anim_file(u32 entry) { return stage_area_texture_anim(entry); }
