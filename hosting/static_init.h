// The host-side set-up of the main program's game code that start-up runs after
// the game data image is filled: seats, dispatch tables, relocation, relinks and
// the game's static initialisers, and the game's static objects whose exit
// destructors the exit teardown runs.
#pragma once

#include "hosting/types.h"

// The model's seat slots and the shadow model's seat.
void model_seats_install();
// The collision mesh's dispatch slots: its 13 words copied into the moving
// mesh's table (hosting/framework/framework_tables.cpp).
void collision_mesh_dispatch_install();
// The remaining model-side dispatch tables.
void model_dispatch_tables_install();
// Stores host addresses into the pointer fields of the main module's data.
void main_module_relocate();
// The generated relink of a module's pointer fields, run once after the relocation.
void module_relink_generated();
// The static-initialiser stage of start-up, once, after the game's main has run
// as far as its game loop: the host seat writers, the common module's relink,
// the cross-module relink (every fill has run by then, and the game's static
// initialisers that follow read the relinked words), then the game's static
// initialisers in their fixed order: 22, the two of the common actors, the last
// four.
void static_initialiser_stage();
// The 26 static initialisers of the main program's game code, by index 0..25.
inline constexpr int kGameStaticInitCount = 26;
void game_static_init(int index);
// The two static initialisers of the common actors (0, then 1).
void common_actor_static_init(int which);

// The game's four static file handles (SharedFilePtr of cartridge files 0x4A1,
// 0x616, 0x617 and 0x622), made from their file ids by static initialisers. The
// exit destructor of each releases nothing: it writes its file id into the
// game's last-file word, which the error screen prints when it is not 0.
void shared_file_static_make(u16 file_id);
void shared_file_static_exit(u16 file_id);
// The seven host fader-wipe objects (HalFaderWipe, 0..6), made in place in the
// game's image by static initialisers and destroyed by their class destructor
// at exit.
void hal_fader_wipe_make(int index);
void hal_fader_wipe_destroy(int index);
