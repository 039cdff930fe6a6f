// Stand-ins for what the minimap marks until the classes it reads are built:
// no object of the second or third list, no rabbit.

#include "seams/weak.h"
#include "src/hud/hud_services.h"

WEAK bool map_second_object(int, MapObject*) { return false; }
WEAK bool map_third_object(int, MapObject*) { return false; }
WEAK bool map_rabbit(MapObject*) { return false; }
