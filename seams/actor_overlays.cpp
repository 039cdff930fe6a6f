// Stand-ins for the actor overlays' own set-ups until their classes are built:
// no static initialiser or seat filler runs.

#include "hosting/states/state_services.h"
#include "hosting/states/state_tables.h"
#include "seams/weak.h"

WEAK void actor_overlay_setup(int) {}

