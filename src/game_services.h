// What start-up and the frame loop use of the game's own code (the process
// framework, heaps, the player, the camera and the stage). The game's classes
// are not built yet; these are their entry points by the names the game uses.
#pragma once

#include "hosting/types.h"

namespace Memory {
// The root heap and the game heap; null before they are created.
void* root_heap();
void* game_heap();
}  // namespace Memory

// Creates the game heap (an expanding heap of `size` bytes from the parent, or
// from the default heap when null) and stores it in the game-heap global.
void InitializeGameHeap(u32 size, void* parent);
// The free bytes of a heap (0 for none).
u32 cshim_Heap_TotalFree(void* heap);

// The game's current 4x3 fixed-point matrix (twelve words).
s32* game_current_matrix();

// This console's player index (0 = host), the game's player table (16 slots)
// and its current camera.
int GetLocalPlayerIndex();
void* game_player_actor(int slot);
void* game_current_camera();
// The player actor's character byte (low two bits name the character).
int game_player_character(void* player);

// The game's mode byte (2 while the native staff roll runs, else 0).
void game_mode_set(int mode);
// Queues the cartridge's credits script as the pending script; returns it.
void* staff_roll_queue();
// The save block's character byte.
void save_block_character_set(int character);

// The player of the legacy boot: a host-made Player of 2,048 bytes whose
// resource initialisation ran; null when that did not return 1.
void* legacy_player_create();
// The legacy boot's stand-alone collision: file 0x795 loaded, set up and
// registered (owned by the player when `fake_snap`); false when it did not load.
bool legacy_collision_load(void* player, bool fake_snap);
// The player's position in 12-bit fixed point.
void player_position_get(void* player, s32* x, s32* y, s32* z);
void player_position_set(void* player, s32 x, s32 y, s32 z);
// Prints the "player at ..." line; arms the position watch under PORT_WATCH_POS.
void player_report_print(void* player);

// The probes and game words of the start of a level: the level model and ground
// probes, the opening and message words.
void level_start_probes(void* player, bool legacy);
void opening_words_set(void* player, bool spawn, bool legacy);
// The camera: its report line, and the legacy camera (null when it could not be
// allocated, after its own line).
void camera_report_print(void* camera, bool spawned);
void* legacy_camera_create(void* player, bool old_camera);
// Seats the course's player globals.
void course_player_globals_seat();
