// The factories of the common and course objects whose classes are hosted
// elsewhere or not yet: the sliding platforms, the rotating up-down platform,
// the shelled walker, the slide billboards, the ship's wing and
// the dragonfly enemy (the walking enemy with a cap is the cap enemy's, the seesaws
// the level-common set's and the shockwaves the course cast's: each beside its
// table). Each comes from its class's hosting row: the game heap's block of the
// class's size, zero-filled, the base, the class's table, the members in order.
//
// Their registry rows are joined by the classes' own code when it is hosted;
// until then these classes stay refused by the spawn gate.
#pragma once

#include "hosting/actors/actor_registry.h"

struct fBase_c;

// The registry rows of the factories here, in the order of the factories'
// table, ended by the row with an empty name. The records are looked up again
// at every call (null here: the caller's lookup gives them).
const ActorClassRow* common_factory_rows(SpawnInfo* (*record_of)(u16 id));
// The walking enemy with a cap's rows (beside dCapEnemy_c's).
const ActorClassRow* cap_walker_rows(SpawnInfo* (*record_of)(u16 id));
// The shockwaves' rows (the course cast's).
const ActorClassRow* shockwave_rows(SpawnInfo* (*record_of)(u16 id));

// The factories the rows give.
fBase_c* SlidingPlatform_Create();
fBase_c* RotatingUpDownPlatform_Create();
fBase_c* ShelledWalker_Create();
fBase_c* daObjHsBillboard_c_Create();
fBase_c* daObjRc_Hane_c_Create();
fBase_c* daTonbotta_c_Create();
fBase_c* CapWalker_Create();
fBase_c* GorrakShockwaves_Create();
