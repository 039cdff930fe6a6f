// Stand-ins for the actor overlays' own set-ups until their classes are built:
// no egg record is checked, no static initialiser or seat filler runs, and a
// painting reports no strips.

#include "hosting/states/state_services.h"
#include "hosting/states/state_tables.h"
#include "seams/weak.h"

WEAK void actor_egg_record_check() {}
WEAK void bird_overlay_static_init() {}
WEAK void actor_overlay_setup(int) {}
WEAK void actor_overlays_final_seats() {}
WEAK PaintingStrips painting_strips(const void*) { return {nullptr, 0, 0, 0}; }

