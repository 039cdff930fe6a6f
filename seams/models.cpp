// Stand-ins for what of the game's models is not built yet: the model probe
// prints nothing.

#include "host/frame/world/world_render_services.h"
#include "hosting/framework/framework_services.h"
#include "hosting/models/model_services.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/actor_services.h"
#include "src/fader/fader_services.h"

WEAK void model_probe(Model*, u8) {}

// No model stretches.
WEAK void model_stretch_set(Model*, s32) {}

