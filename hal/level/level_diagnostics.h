// The level path's diagnostics: the debug spawn of an actor at the player
// (VORNAX_SPAWN_ACTOR), the guard against impossible path bindings, the
// entrance and path getters the debug menu, the editor channel and the
// savestate census read, and the switches the model loader and the particle
// checks ask (VORNAX_MODEL_SHRINK, VORNAX_FX_TRACE). Calls the game framework
// (actor spawn and list lookups) and the level's words (level_diagnostics_services.h).
//
// Start: main calls debug_spawn_from_env after the first level boot and the
// guard once per frame. Stop: nothing to stop; the level teardown resets the
// spawn counter (debug_spawn_counter_reset). No registers are hooked. State:
// the last spawned actor, the spawn counter and the reported path bindings
// live in level_diagnostics.cpp.
#pragma once

#include "hosting/types.h"

struct dActor_c;

// Spawns an actor by id at a place, refusing the ids whose overlay is not
// booted and those whose partner is missing; null when refused or failed.
dActor_c* DebugSpawnActor(u32 id, u32 param, s32 x, s32 y, s32 z, u16 yaw, s32 area);
// At the local player's position and yaw, in the player's area unless one is
// given (at the origin, area 0, without a player).
dActor_c* debug_spawn_at_player(u32 id, u32 param);
dActor_c* debug_spawn_at_player_area(u32 id, u32 param, s32 area, bool area_given);
// Spawns every item of VORNAX_SPAWN_ACTOR ("id[:param][@area],...").
void debug_spawn_from_env();
dActor_c* debug_spawn_last();
void debug_spawn_counter_reset();

// Clears a floor binding the level cannot produce (no table, index past the
// table's count, more than 3 nodes): 1 when it cleared one.
int path_binding_guard(void* player);

// VORNAX_FX_TRACE: unset 0, a positive decimal value that value, else 1.
int fx_trace_level();
// VORNAX_MODEL_SHRINK (present), cached.
bool model_shrink_enabled();

// The booted level's entrances and paths.
int level_entrance_count();
// 1 with the entrance's place, or 0 (out of range, or no table) writing nothing.
int level_entrance_record(int index, s32* x, s32* y, s32* z, s32* yaw);
const u8* level_entrance_table(int* count);
void level_path_table(const u8** table, int* count);
// The editor's object view gets no objects from here.
const void* level_no_objects(int* count);
// The level of the descriptor row the last level boot mounted (-1 before the
// first boot); level_current() of level_boot.h is the current level record.
int level_descriptor_level();
// Called by the level boot with the level of the row it mounts.
void level_descriptor_record(int level);

// VORNAX_CROSSING_SHOT (decimal crossing-frame numbers separated by commas): on
// a listed frame writes the host picture to "crossing_f%d.bmp" and engine B's
// to "crossing_f%d_subB.bmp" and prints both engines' display registers.
void crossing_shot(int crossing_frame);

// VORNAX_INTRO_WATCH: once per frame, a line whenever bit 7 of the save
// record's flags2 byte changed since the last frame; and the intro overlay's
// shared file record with a label.
void intro_flag_watch();
void intro_file_watch(const char* label);

// The savestate hooks around a state load: the 204-byte block of the level
// globals before the entrance-table words and one further word, copied to a
// host buffer and back.
void level_globals_save_copy();
void level_globals_restore_copy();

// The scene tree around the Stage ("[stage] tree:" lines), with an actor and
// its label when one is given.
void stage_tree_report(void* actor, const char* label);
