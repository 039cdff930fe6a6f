// The static-initialiser stage of start-up (hosting/static_init.h).
#include "hosting/static_init.h"

void static_initialiser_stage() {
    model_seats_install();
    collision_mesh_dispatch_install();
    model_dispatch_tables_install();
    main_module_relocate();
    module_relink_generated();
    // Indices 0 to 21 run first, then both common actor initialisers, then the rest from 22, so an
    // index also fixes its side of that pair.
    for (int i = 0; i < 22; ++i) game_static_init(i);
    common_actor_static_init(0);
    common_actor_static_init(1);
    for (int i = 22; i < kGameStaticInitCount; ++i) game_static_init(i);
}
