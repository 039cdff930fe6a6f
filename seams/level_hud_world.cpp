// Stand-ins for what the minimap marks until the classes it reads are built:
// no object of the third list.

#include "seams/weak.h"
#include "src/hud/hud_services.h"

WEAK bool map_third_object(int, MapObject*) { return false; }
