// Stand-ins for the mushroom's data until its owner is built: no model file
// (no mushroom is created) and no type flags.

#include "seams/weak.h"
#include "src/actors/common/one_up_mushroom_services.h"

WEAK SharedFilePtr* mushroom_model_file(u16, bool) { return nullptr; }
WEAK const MushroomTypeFlags* mushroom_type_flags() { return nullptr; }
