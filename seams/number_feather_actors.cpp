// Stand-in for the wing feather's model file until the game's data supplies
// it: none (no feather is created).

#include "seams/weak.h"
#include "src/actors/common/wing_feather.h"

WEAK SharedFilePtr* wing_feather_model_file() { return nullptr; }
