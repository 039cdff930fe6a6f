// diag/actors: the checks and reports on a level's actors and their frames:
// the spawn gate that every actor creation passes, with its census; the host
// frame passes over the process lists and their census (frame_passes.h); the
// host's hit-cylinder pass (cylinder_pass.h); the level survey and the
// method-table audit (actor_audits.h); the pound probe (pound_probe.h). Calls
// the game framework, collision and stage below it, the host frame's passes
// beside it, the actor registry (hosting/actors), the settings switches and,
// through hosting/actors/actor_services.h and actor_diag_services.h, the
// services above it or not built yet (minigames, versus mode, stage).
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
// The census (standard output): the sums and class counts, then one line per
// spawned class with its count and name and one per skipped class.
void spawn_census_print();
