// The module work of the minigame scenes' hosting set-ups: the framework
// module's graphics block (overlay 4's check and relink, then the bodies'
// module, overlay 6's, and the block seated with the framework's four graph
// callbacks and registered with the beat table) and the minigame menu's module
// (overlay 5's check and relink and the menu's two shape checks, which the
// menu's scene row runs once before it seats its 18-slot table). The scene
// registration runs them for the rows it accepts: a minigame row's set-up
// begins with mg_seat_graphics_block.
//
// Start: the scene registration of the shared bring-up. Stop: none. State:
// each routine's once flag, host data outside the image; the tables themselves
// are the image's.
#pragma once

#include "hosting/types.h"

// Once per process: check_ov004, relink_ov004, check_ov006, relink_ov006, the
// "[scene] minigame graphics block seated" line with the four words as the
// fill left them, the four graph callbacks stored and the block registered.
// Later calls do nothing.
void mg_seat_graphics_block();
// Overlay 5's check and relink and the menu's shape checks ("[mgm] PACK
// BROKEN" lines); the menu's scene row runs it once.
void mg_menu_module_once();
// The menu's 18-slot table: overlay 5's, else the one the build tables bind;
// null without either.
u32* mg_menu_scene_table();
// The minigame scene ids (the profile ids of the framework's scenes).
inline constexpr u32 kFirstMinigameScene = 361, kLastMinigameScene = 390;
// For a minigame id, once per process: the graphics block seated, then the
// overlays' static constructors and every minigame table check, and the
// mounted line. Any other id, or a later call, does nothing. (The minigame
// hosting's, src/minigames/hosting; declared for the spawn gate in
// hosting/actors/actor_services.h too.)
void mg_mount_overlays(u32 class_id);

// What these need of the minigame framework (its owner provides the body): the
// four seats of dScMgBase_c::graphCallback_c's table (the minigame hosting's)
// as host entry words; 0 for a body this build does not have (its word is
// then left as it was).
u32 mg_graph_callback_word(int slot);
