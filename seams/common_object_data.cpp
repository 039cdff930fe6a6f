// Stand-ins for what the walking bomb, the cannon, the water bomb, the trees, the
// sound objects and the castle's light beam and portrait take of the game's data
// and of classes not built yet: no files, no tables, no camera targets (nothing
// is loaded or aimed; a bomb is thrown at the speed it has, trees draw nothing,
// no cue is made, the beam gives no message). The build tables, the camera's
// target setter and the Player will provide the bodies.

#include "seams/weak.h"
#include "src/actors/common/bomb_services.h"

WEAK WalkingBombFiles walking_bomb_files() { return {nullptr, nullptr, nullptr}; }
WEAK BombThrowTable walking_bomb_throw_table() { return {nullptr, nullptr, 0}; }
WEAK SharedFilePtr* cannon_model_file() { return nullptr; }
WEAK WaterBombFiles water_bomb_files() { return {nullptr, nullptr}; }
WEAK WaterBombYaws water_bomb_fragment_yaws() { return {nullptr, 0}; }
WEAK const void* cannon_camera_target(int) { return nullptr; }
WEAK bool player_grab_test(Player*, dActor_c*) { return true; }
WEAK const void* camera_focus_state_record() { return nullptr; }
WEAK SharedFilePtr* shared_shadow_file() { return nullptr; }
// No tree models: the trees collide but draw nothing.
#include "src/actors/common/tree.h"
WEAK TreeModelFiles tree_model_files() { return {nullptr, 0}; }
// No sound-object records: no cue is created.
#include "src/actors/common/sound_object.h"
WEAK SoundObjectRecords sound_object_records() { return {nullptr, 0}; }
// No model files of the light beam and the portrait (nothing is drawn); the
// player's view-mode byte and action test the beam reads: 0 and no (no
// message is given).
#include "src/actors/common/light_beam.h"
WEAK SharedFilePtr* light_beam_model_file() { return nullptr; }
WEAK SharedFilePtr* portrait_model_file() { return nullptr; }
WEAK u8 player_view_mode_byte(const Player*) { return 0; }
WEAK bool player_try_start_interaction(Player*, u32) { return false; }
