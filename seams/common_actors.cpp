// Stand-ins for the common and castle-hub actor classes, the overlay-2 actor
// bases and the classes of the preset tables until they are built: their main
// slots answer 1 (done) like dActor_c's, their hit slots 0, the egg aim 20.0,
// their destructors do nothing, and overlay 2 has no abstract base rows.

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
#include "src/actors/common/spawn_services.h"
#include "src/player/player_services.h"
#include "src/scenes/scenes_services.h"

WEAK std::span<const AbstractBaseRow> ov002_abstract_bases() { return {}; }

WEAK s32 cshim_daObjMaruta_c_OnHitByMegaChar(daObjMaruta_c*, Player*) { return 0; }
WEAK s32 cshim_daObjFallBlock_c_Behavior(daObjFallBlock_c*) { return 1; }
WEAK s32 cshim_daObjFallBlock_c_Render(daObjFallBlock_c*) { return 1; }
WEAK s32 cshim_daObjFallBlock_c_OnHitByMegaChar(daObjFallBlock_c*, Player*) { return 0; }
WEAK s32 cshim_daObjFallBlock_c_Virtual31(daObjFallBlock_c*) { return 0; }


// No smoke puff is spawned.


// What the Player's events ask of other actors: no shell ends a ride, no
// actor whirls (height 0).
WEAK void shell_ride_end(dActor_c*) {}
WEAK fx32 actor_whirl_height(dActor_c*) { return 0; }
// The key's record (its class is not built): no actor has one, so the spawn
// helpers that need one do nothing; no death is saved.
WEAK bool key_record(dActor_c*, KeyRecord*) { return false; }
WEAK bool actor_saves_death(const dActor_c*) { return false; }

