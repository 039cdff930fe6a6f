// Stand-ins for the host-side set-up of the game code (its seats, dispatch
// tables and static initialisers) until it is built: none of them does
// anything.

#include "hosting/seats/seat_services.h"
#include "hosting/static_init.h"
#include "hosting/actors/actor_services.h"
#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "seams/weak.h"

WEAK void collision_mesh_dispatch_install() {}
WEAK void game_static_init(int) {}
WEAK void common_actor_static_init(int) {}

// The seats made before main and the bodies of the cartridge's static
// initialisers: nothing is seated and no body runs; each initialiser's stand-in
// tells the constructor walk so, which then reports no pass for it.
WEAK void seat_collider_and_scene_base_tables() {}
WEAK void seat_irq_following_table() {}
WEAK void __sinit_02074d90() { static_init_stand_in_ran("__sinit_02074d90"); }
WEAK void __sinit_02074da8() { static_init_stand_in_ran("__sinit_02074da8"); }
WEAK void __sinit_02074dc4() { static_init_stand_in_ran("__sinit_02074dc4"); }
WEAK void __sinit_02074e44() { static_init_stand_in_ran("__sinit_02074e44"); }
WEAK void __sinit_02074e84() { static_init_stand_in_ran("__sinit_02074e84"); }
WEAK void __sinit_02074f80() { static_init_stand_in_ran("__sinit_02074f80"); }
WEAK void __sinit_02074fb8() { static_init_stand_in_ran("__sinit_02074fb8"); }
WEAK void __sinit_02074fe4() { static_init_stand_in_ran("__sinit_02074fe4"); }
WEAK void __sinit_0207501c() { static_init_stand_in_ran("__sinit_0207501c"); }
WEAK void __sinit_02075054() { static_init_stand_in_ran("__sinit_02075054"); }
WEAK void __sinit_020750b8() { static_init_stand_in_ran("__sinit_020750b8"); }
WEAK void __sinit_020750ec() { static_init_stand_in_ran("__sinit_020750ec"); }
WEAK void __sinit_0207511c() { static_init_stand_in_ran("__sinit_0207511c"); }
WEAK void __sinit_02075154() { static_init_stand_in_ran("__sinit_02075154"); }
