// Stand-in for the seat made before main after the interrupt table until the
// table is known: nothing is seated.

#include "hosting/seats/seat_services.h"
#include "hosting/static_init.h"
#include "hosting/actors/actor_services.h"
#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "seams/weak.h"

// A seat made before main: nothing is seated.
WEAK void seat_irq_following_table() {}
