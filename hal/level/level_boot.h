// hal/level: the level and scene boot: the level boot inside the Stage, the
// mount registry and level table, level changes and the level-to-scene
// crossing, the boot choice by environment and the scene runs. Calls the layers
// below it (hal, qvo, hosting, platform), the game code it boots (src), and,
// through hal/level/level_services.h, the game code and host services not built
// yet.
//
// The level boot inside the Stage, the shared bring-up, the level table and the
// boot timing. Start: main builds the Stage and calls level_scene_root_seat and
// level_boot_run (a scene run calls level_scene_root_seat(0) from scene_boot);
// every level change boots again. Stop: never. State: host statics of
// level_boot_state.cpp (the stored arguments, the result, the collision owner,
// the opening's armed flag), level_boot.cpp (the once-a-process latches),
// level_scene_root.cpp, course_music.cpp and level_perf.cpp; the game's words
// are read through level_services.h. Game thread only. Hooks DISPCNT and
// BG0CNT only by writing them (hud_layer_seat).
#pragma once

#include "hal/boot/boot_services.h"
#include "hosting/seats/stage_services.h"
#include "hosting/types.h"
#include "src/stage/stage_services.h"

// Fills the level mount registry once.
void level_mount_register_all();
// 1 when the level is 0..51 and has a mount routine.
int level_is_mounted(int level);
int rom_level_overlay_number(int level);
// The debug level select's rows: the level of row i (or -1 back to file select,
// -2 minigame menu, other negatives scene sentinels) and its entrance.
int debug_level_select_row_count();
int debug_level_select_row(int row, int* entrance);

// The shared bring-up of the scene root.
void level_scene_root_seat(int seat_root);
// Runs the level boot in the Stage (through the Stage's level-boot dispatch);
// returns the mounted level record. With no current Stage it prints
// "FATAL: the level boot ran before the Stage" and aborts.
void* level_boot_run(void* collider, int spawn);
void level_boot_store_args(void* collider, int spawn);
int level_boot_spawn_flag();
// The collider the last boot remembered as the level's collision owner.
void* level_collision_owner();
void level_collision_owner_set(void* collider);
void level_collision_owner_forget();
// Arms the opening's gate for the next level boot (a scene handed a level back).
void intro_gate_arm();
void intro_gate_disarm();
bool intro_gate_armed();
// The course music row and the main-engine layer seat of a boot.
void course_music_apply(int level);
void hud_layer_seat(int level);
// The remembered layer-1 track (-1: none). The level the music row compares
// with is recorded by course_set_from_level (hal/level/course_hooks.h).
int course_music_track();
void course_music_track_set(int track);
// The level model's file handle from the level record.
unsigned level_model_handle(void* level_record);
// The host's stand-alone collision mesh of the legacy boot.
void* legacy_collision_mesh();
// The legacy boot's level model (file 0x797), null until it loaded.
struct Model;
Model* legacy_level_model();
// Sets the game words the level boot starts from (player 0's health, and
// without spawn the host's own profile row).
void level_boot_prepare_globals(int spawn);
// Player 0's health at a level boot (8.8: eight units), and the host's own
// profile record that a boot without spawn puts in row 0 of the profile table.
inline constexpr s16 kLevelBootHealth = 0x800;
struct SpawnInfo;
const SpawnInfo* host_profile_record();
// The host's camera profile record, which the legacy boot's camera is made
// under (profile 332's row).
const SpawnInfo* host_camera_profile_record();
// Sets the current level record for a level.
void level_current_record(int level);
// The current level record (-1 before the first boot).
int level_current();
// Releases the pending scene request, saying why.
void pending_scene_release(const char* reason);
// The frame routine that runs the scene frames while a level is torn down.
void level_crossing_frame_install(int (*frame)(int));

// ---- The level-boot timing report ----

// Milliseconds from the performance counter.
double host_ms_now();
// Adds milliseconds to one of the boot timing's accumulators: 0 teardown,
// 1 boot, 2 census, 3 print (other indices are ignored).
void lvl_perf_add(int index, double ms);
// Prints the "[lvl-perf]" line of the accumulators and zeroes them.
void lvl_perf_report();

// ---- The level diagnostics ----

// Prints the booted level's overlay record, object table and sub-tables.
void level_dump();
// Prints the level's collision parameters, collision file, world bounds and paths.
void collision_dump(void* collider);
// Prints where an actor (or only the Stage, with null) sits in the scene tree.
void stage_tree_report(void* actor, const char* label);
// Spawns the actors that VORNAX_SPAWN_ACTOR lists, at the player.
void debug_spawn_from_env();


// ---- Versus players the entrance table does not cover ----

// Where slot i (1..15) stands: the ring's radius (units), the 12-bit cosine and
// sine of its angle, and the player number its parameter word carries.
struct VsExtraStart {
    int radius;
    s32 cos, sin;
    int number;
};
VsExtraStart vs_extra_start_place(int slot);
// Called by the game's entrance loader after it spawned the players the
// entrance table covers.
void vs_extra_player_starts(const void* table, const void* first_record);

// The live entries of the game's looping-sound table, and the stop of all.
int looping_sounds_live();
void looping_sounds_stop_all();
