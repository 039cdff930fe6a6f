// What the state-table mounts and their host entries use of services not all
// built yet: the actor overlays' own set-ups (their egg record check, static
// initialisers, further mounts and seat fillers), the painting's strip
// record, and the enemy base's death-state lists. Their owners provide the
// bodies (the overlays' set-ups src/framework/actor_overlay_setups.cpp); until
// then the stand-ins in seams/enemy_base.cpp do.
#pragma once

#include "hosting/types.h"

// The egg record check of the actor overlays, run first by actor_overlays_mount.
void actor_egg_record_check();
// Overlay 9's four static initialisers (they fill the Bird state pairs).
void bird_overlay_static_init();
// Overlay `module`'s own mounts, static initialisers and seat fillers, run by
// actor_overlays_mount right after the overlay's state mounts.
void actor_overlay_setup(int module);
// The seven seat routines run after the last actor overlay.
void actor_overlays_final_seats();

// What the painting state probe prints of a painting.
struct PaintingStrips {
    const void* vertices;  // the vertex buffer
    u32 vertex_count;      // its 16-bit vertex count
    u32 strips;
    u32 pairs;
};
PaintingStrips painting_strips(const void* painting);

// The enemy base's death-state lists (its eight states' tick and enter
// records, its two tables in the image) that CheckEnemyDeathStates walks
// (hosting/states/actor_state_ex.h); null while the enemy base gives none.
struct EnemyDeathStateLists;
const EnemyDeathStateLists* enemy_death_state_lists();
