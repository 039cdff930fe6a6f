// Stand-ins for the level diagnostics until they are built: no dump, collision
// summary is printed.

#include "hal/level/level_boot.h"
#include "seams/weak.h"

WEAK void level_dump() {}
WEAK void collision_dump(void*) {}
