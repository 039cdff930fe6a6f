// Stand-ins for the common and castle-hub actor classes and the overlay-2 actor
// bases until they are built: no table of overlay 2's abstract bases is given.

#include "hal/level/level_diagnostics_services.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/bg_actor.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/stage/stage_services.h"
#include "src/framework/actor.h"
#include "src/player/player_services.h"
#include "src/scenes/scenes_services.h"

WEAK BgActorSeat* ov002_abstract_base_table(int) { return nullptr; }
