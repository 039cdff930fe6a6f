// What the state-table mounts and their host entries use of services not all
// built yet: the actor overlays' own set-ups (their egg record check, static
// initialisers, further mounts and seat fillers), the painting's strip
// record, and the enemy base's death-state lists. Their owners provide the
// bodies (the overlays' set-ups: the list the build writes of the module rows,
// hosting/units/unit_module.h); until
// then the stand-ins in seams/enemy_base.cpp do.
#pragma once

#include "hosting/types.h"

// The egg record check of the actor overlays, run first by actor_overlays_mount.
void actor_egg_record_check();
// Overlay 9's four static initialisers (they fill the Bird state pairs).
void bird_overlay_static_init();
// Overlay `module`'s own mounts, static initialisers and seat fillers, run by
// actor_overlays_mount right after the overlay's state mounts: the set-up of
// every module row of that number (generated/hosted_units/hosted_modules.cpp).
// An overlay without a row has no set-up of its own in this program: its
// classes are not built, so there is nothing of theirs to check, seat or
// construct.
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

// ---- The minigame framework's bodies behind its seated tables and pairs ----
// Each takes the receiver and its number in its group; their owners are the
// framework's flow, messages and effects (src/minigames/framework).

// The effect tables' bodies by effect kind (0 sparkle, 1 flying item).
s32 mg_effect_update(void* effect, u32 kind);
s32 mg_effect_draw(void* effect, u32 kind);
// The message animation tables' bodies by animation style (0 to 12).
s32 mg_message_style_init(void* message, u32 style);
s32 mg_message_style_update(void* message, u32 style);
s32 mg_message_style_draw(void* message, u32 style);
// The five bodies of the seven message helper pairs.
inline constexpr u32 kMgMessageHelpers = 5;
s32 mg_message_helper(void* receiver, u32 helper);
// The flow's enter bodies by state (0 to 19) and its 29 execute and draw
// bodies; bodies 26, 27 and 28 are the ones other bodies install at run time:
// the fade-back, bonus-check and game-over bodies.
inline constexpr u32 kMgFlowBodies = 29, kMgFlowFadeBackBody = 26, kMgFlowBonusCheckBody = 27,
                     kMgFlowGameOverBody = 28;
s32 mg_flow_enter(void* holder, u32 state);
s32 mg_flow_body(void* holder, u32 body);
// The checks of the single-screen and the dual-screen 3D minigame bases' own
// tables, run by the framework's effect-table check after its own rows.
void mg_single3d_base_table_check();
void mg_dual3d_base_table_check();
