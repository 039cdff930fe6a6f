// The walking bomb's, the cannon's and the water bomb's files: those the
// module names by id from their handles, the rest the game data's records. A unit of its own, so that a test program giving its own files
// leaves it out.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/course_files.h"
#include "src/actors/common/enemy_switch_tag.h"

WalkingBombFiles walking_bomb_files() {
    return {walking_bomb_model_file(), course_file_handle(kWalkingBombWalkFile),
            course_file_handle(kWalkingBombHoldFile)};
}

SharedFilePtr* cannon_model_file() { return course_file_handle(kCannonModelFile); }

SharedFilePtr* water_bomb_fragment_file() { return data_binding<SharedFilePtr>("water_bomb.fragment_file"); }

WaterBombFiles water_bomb_files() { return {course_file_handle(kWaterBombModelFile), water_bomb_fragment_file()}; }
