// The collider and scene-base tables that the static initialisers seat before
// main, ahead of the image's fill: host tables, so that a collision world or a
// scene made before the first level bring-up dispatches host words. The base
// collision-world table of dBgW is written here (the level bring-up writes the
// same words again); the process base tables of the scenes (fBase_c, dBase_c,
// dScene_c) are built on this first use.
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"

void seat_collider_and_scene_base_tables() {
    seat_collision_world_table();
    (void)fbase_seat();
    (void)dbase_seat();
    (void)dscene_seat();
}
