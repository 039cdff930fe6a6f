// Stand-ins for the host-side set-up of the game code (its seats, dispatch
// tables and static initialisers) until it is built: none of them does
// anything.

#include "hosting/seats/seat_services.h"
#include "hosting/static_init.h"
#include "hosting/actors/actor_services.h"
#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "seams/weak.h"

// A seat made before main: nothing is seated.
WEAK void seat_irq_following_table() {}
