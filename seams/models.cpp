// Stand-ins for the game's models and animations until they are built: a model
// has nothing to destroy, no shadow model draws, and the shared-model table is
// not carried, so the host-pointer check has none of its slots to check.

#include "host/frame/world/world_render_services.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK Model* cshim_Model_DtorRomTable(Model* model) { return model; }
WEAK void shadow_models_render_all() {}
WEAK HostPointerSlots shared_model_slots() { return {}; }
