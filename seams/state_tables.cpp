// Stand-ins for the state tables and their mount checks until they are built:
// nothing is mounted or checked.

#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK void bird_state_mount() {}
WEAK void actor_overlays_mount() {}
WEAK void mushroom_type_mount() {}
WEAK void signpost_state_mount() {}
