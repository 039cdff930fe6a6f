// Stand-ins for what the level HUD and the minimap read of the level and the
// game image until their owners are built: no level timer, no sprite, no
// table, no minimap record (the map stays hidden) and no object to mark.

#include "seams/weak.h"
#include "src/hud/hud_services.h"

WEAK const Stopwatch* hud_level_timer() { return nullptr; }
WEAK const void* hud_sprite(HudSprite, u32) { return nullptr; }
WEAK const u16* hud_digit_divisors() { return nullptr; }
WEAK const u16* hud_meter_colours() { return nullptr; }
WEAK MinimapRecordBytes minimap_record_bytes() { return {nullptr, 0}; }
WEAK bool map_star_object(int, MapObject*) { return false; }
WEAK bool map_second_object(int, MapObject*) { return false; }
WEAK bool map_third_object(int, MapObject*) { return false; }
WEAK bool map_rabbit(MapObject*) { return false; }
WEAK s8 level_default_area() { return 0; }
WEAK u8 level_patch_byte() { return 0; }
