// Stand-ins for what the walking bomb, the cannon, the water bomb, the trees, the
// sound objects and the castle's light beam and portrait take of the game's data
// and of classes not built yet: no files the cartridge's tables name (the
// water bomb's fragment model, the tree models), no tables, no camera targets
// (a bomb is thrown at the speed it has, trees draw nothing, no cue is made,
// the beam gives no message). The build tables, the camera's
// target setter and the Player will provide the bodies.

#include "seams/weak.h"
#include "src/actors/common/bomb_services.h"

WEAK BombThrowTable walking_bomb_throw_table() { return {nullptr, nullptr, 0}; }
// No small model of the water bomb's fragments (no fragment is made).
#include "src/actors/common/course_files.h"
WEAK SharedFilePtr* water_bomb_fragment_file() { return nullptr; }
WEAK WaterBombYaws water_bomb_fragment_yaws() { return {nullptr, 0}; }
WEAK const void* cannon_camera_target(int) { return nullptr; }
// No image cells of the water bomb's states: the class runs from its own.
#include "src/actors/common/water_bomb.h"
WEAK StateMemberFn* image_water_bomb_states() { return nullptr; }
WEAK const u32* water_bomb_state_rom_words() { return nullptr; }
WEAK bool player_grab_test(Player*, dActor_c*) { return true; }
WEAK const void* camera_focus_state_record() { return nullptr; }
WEAK SharedFilePtr* shared_shadow_file() { return nullptr; }
// No tree models: the trees collide but draw nothing.
#include "src/actors/common/tree.h"
WEAK TreeModelFiles tree_model_files() { return {nullptr, 0}; }
// No sound-object records: no cue is created.
#include "src/actors/common/sound_object.h"
WEAK SoundObjectRecords sound_object_records() { return {nullptr, 0}; }
// No image cells of its cues: the class runs from its own.
WEAK StateMemberFn* image_sound_object_cells() { return nullptr; }
WEAK const u32* sound_object_cell_rom_words() { return nullptr; }
// The player's view-mode byte the beam reads: 0 (no message is given).
#include "src/actors/common/light_beam.h"
WEAK u8 player_view_mode_byte(const Player*) { return 0; }
