// Stand-ins for the game's models and animations until they are built: a model
// has nothing to destroy, and no shadow model draws.

#include "host/frame/world/world_render_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK Model* cshim_Model_DtorRomTable(Model* model) { return model; }
WEAK void shadow_models_render_all() {}

// A model has no file, no transforms and sits at the origin; the model probe
// prints nothing.
WEAK ModelProbeInfo model_probe_info(const Model*) { return {}; }
WEAK void model_probe(Model*, u8) {}
