// The level-to-scene crossing and the star-select interlude: whole scene frames
// run inside one turn of the frame loop while no level is up.
//
// Start: nothing; the level change and its poll call in. Stop: a crossing whose
// scene never hands a level back ends the process (code 0). State: host
// statics of crossing.cpp (the running flags, the last reported scene id, the
// interlude watch) and the level mount registry's crossing frame routine and
// interlude flag. Game thread only. No registers are hooked.
#pragma once

#include "hosting/seats/stage_services.h"
#include "hosting/types.h"
#include "src/stage/stage_services.h"

// 1 when the game marked the Stage for destruction in favour of a hosted scene.
int stage_marked_for_scene();
// 1 when the scene handed a level back; otherwise the process ends.
int level_to_scene_crossing();
// Runs the star select between two levels when scene 4 is pending (or was at
// the start of the change).
void starsel_interlude(u16 scene_at_start);
