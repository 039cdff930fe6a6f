// What the water-city module reads of the game's data: the module's tables
// (the water's three heights and the floating platforms' three rest heights by
// entry setting, the classes' collision attribute tables, the water's
// texture-transform animation, the file records of the floating and rotating
// platforms and the rotating platform's spin word) and the classes' tables in
// the game's image. They come with the game's data; until the module's data
// is hosted the stand-ins in seams/water_city.cpp answer that none is carried
// (null): the water keeps its placed height, the platforms their own, the
// meshes take the default attributes, the water's texture stands still, the
// floating and rotating platforms are not built, the classes' tables are the
// units' own.
#pragma once

#include "hosting/types.h"

struct BgActorFiles;
struct ClpsTable;

// The three water heights and the three rest heights (null: none carried).
const s32* water_city_water_heights();
const s32* water_city_rest_heights();
// The collision attribute table of a class by its profile (null: none).
const ClpsTable* water_city_attributes(u16 profile);
// The water's texture-transform animation (null: none).
void* water_city_water_texture_animation();
// The file record of a floating platform's or the rotating platform's profile
// (null: none).
const BgActorFiles* water_city_platform_files(u16 profile);
// The rotating platform's spin word (null: none; it does not spin).
const u16* water_city_rotating_platform_spin();
// The class table of a profile in the game's image (null: the unit's own).
u32* water_city_class_table(u16 profile);
