// Stand-ins for the host-side set-up of the game code (its seats, dispatch
// tables, relinks and static initialisers) until it is built: none of them does
// anything.

#include "hal/boot/boot_services.h"
#include "hosting/static_init.h"
#include "hosting/actors/actor_services.h"
#include "seams/weak.h"

WEAK void model_seats_install() {}
WEAK void collision_mesh_dispatch_install() {}
WEAK void model_dispatch_tables_install() {}
WEAK void game_static_init(int) {}
WEAK void common_actor_static_init(int) {}
WEAK void port_rom_entry_ctors() {}
WEAK void relink_ov000() {}
WEAK void seat_hit_cylinder_tables() {}
