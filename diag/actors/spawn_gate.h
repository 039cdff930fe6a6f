// diag/actors: the checks and reports on a level's actors; for now the spawn
// gate that every actor creation passes, with its counts. Calls the actor
// registry (hosting/actors), the settings switches and, through
// hosting/actors/actor_services.h, the game framework and the minigames.
//
// The spawn gate: the game's pre-create hook of actor creation by class id,
// installed by the actor registry. It lets a class with a profile entry proceed
// and refuses every other. State: the spawn and refusal counts per class id and
// a first-refusal mark per id, all of this unit.
#pragma once

#include "hosting/actors/actor_services.h"
#include "hosting/types.h"

inline constexpr u32 kSpawnProceed = 2;
inline constexpr u32 kSpawnRefuse = 3;

// Clears the counts (the level bring-up does, for its census).
void spawn_census_clear();
// The counts of an id below 512 since the last clear.
u32 spawn_census_spawned(u32 class_id);
u32 spawn_census_skipped(u32 class_id);
