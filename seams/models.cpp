// Stand-ins for the game's models and animations until they are built: a model
// has nothing to destroy.

#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK Model* cshim_Model_DtorRomTable(Model* model) { return model; }
