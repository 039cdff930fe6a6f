// The files the walking bomb, the cannon, the water bomb, the crate, the light
// beam and the portrait name by number (the game's own, below 0x8000: handles
// of the file table), and their shared handles: their modules' static
// initialisers' data, made on first use, kept in the console image so that a
// savestate carries their references.
#pragma once

#include "hosting/types.h"
#include "src/framework/module_files.h"

inline constexpr u16 kWalkingBombWalkFile = 696, kWalkingBombHoldFile = 695, kCannonModelFile = 1118,
                     kWaterBombModelFile = 1068, kLightBeamModelFile = 1453, kPortraitModelFile = 1454,
                     kCrateModelFile = 1112, kCrateCollisionFile = 1113;

inline constexpr u16 kCourseObjectFiles[] = {kWalkingBombWalkFile, kWalkingBombHoldFile, kCannonModelFile,
                                             kWaterBombModelFile,  kLightBeamModelFile,  kPortraitModelFile,
                                             kCrateModelFile,      kCrateCollisionFile};
using CourseObjectFiles = RowModuleData<NoModule, FileList<kCourseObjectFiles>>;

// The handle of one of the files above; null for any other id.
inline SharedFilePtr* course_file_handle(u16 file_id) {
    ModuleDataUnit<CourseObjectFiles>::set_up();
    return ModuleDataUnit<CourseObjectFiles>::file_of(file_id);
}

// The water bomb's small fragment model: the game data's record under
// water_bomb.fragment_file (null without it). The walking bomb's model is the spawner's
// (walking_bomb_model_file, src/actors/common/enemy_switch_tag.h).
SharedFilePtr* water_bomb_fragment_file();
