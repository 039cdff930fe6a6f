// Stand-ins for the mushroom's data and its collector's giant form until
// their owners are built: no model file (no mushroom is created), no type
// flags, and the giant form does nothing.

#include "seams/weak.h"
#include "src/actors/common/one_up_mushroom_services.h"

WEAK SharedFilePtr* mushroom_model_file(u16, bool) { return nullptr; }
WEAK const MushroomTypeFlags* mushroom_type_flags() { return nullptr; }
WEAK void Player_BecomeGiant(Player*) {}
