// Stand-ins for the water-city module's data until it is hosted: no tables,
// no file records, no class tables in the image.

#include "seams/weak.h"
#include "src/actors/courses/water_city_services.h"

WEAK const s32* water_city_water_heights() { return nullptr; }
WEAK const s32* water_city_rest_heights() { return nullptr; }
WEAK const ClpsTable* water_city_attributes(u16) { return nullptr; }
WEAK void* water_city_water_texture_animation() { return nullptr; }
WEAK const BgActorFiles* water_city_platform_files(u16) { return nullptr; }
WEAK const u16* water_city_rotating_platform_spin() { return nullptr; }
WEAK u32* water_city_class_table(u16) { return nullptr; }
