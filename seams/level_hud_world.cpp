// Stand-ins for what the minimap reads of the level until its owners are
// built: no minimap record (the map stays hidden), no object to mark and the
// level's default area 0.

#include "seams/weak.h"
#include "src/hud/hud_services.h"

WEAK MinimapRecordBytes minimap_record_bytes() { return {nullptr, 0}; }
WEAK bool map_star_object(int, MapObject*) { return false; }
WEAK bool map_second_object(int, MapObject*) { return false; }
WEAK bool map_third_object(int, MapObject*) { return false; }
WEAK bool map_rabbit(MapObject*) { return false; }
WEAK s8 level_default_area() { return 0; }
