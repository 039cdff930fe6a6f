// Stand-ins for what the walking bomb, the cannon, the water bomb and the trees
// take of the game's data: no files, no tables, no camera targets (nothing is
// loaded or aimed; a bomb is thrown at the speed it has, trees draw nothing).
// The build tables and the camera's target setter will provide the bodies.

#include "seams/weak.h"
#include "src/actors/common/bomb_services.h"

WEAK WalkingBombFiles walking_bomb_files() { return {nullptr, nullptr, nullptr}; }
WEAK BombThrowTable walking_bomb_throw_table() { return {nullptr, nullptr, 0}; }
WEAK SharedFilePtr* cannon_model_file() { return nullptr; }
WEAK WaterBombFiles water_bomb_files() { return {nullptr, nullptr}; }
WEAK WaterBombYaws water_bomb_fragment_yaws() { return {nullptr, 0}; }
WEAK const void* cannon_camera_target(int) { return nullptr; }
WEAK void cshim_Camera_SetTarget(Camera*, const void*) {}
// No tree models: the trees collide but draw nothing.
#include "src/actors/common/tree.h"
WEAK SharedFilePtr* tree_model_file(u32) { return nullptr; }
// No sound-object records: no cue is created.
#include "src/actors/common/sound_object.h"
WEAK SoundObjectRecords sound_object_records() { return {nullptr, 0}; }
