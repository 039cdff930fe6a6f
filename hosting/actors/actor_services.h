// What the registry, the spawn gate and the quarantine call of other services,
// by the names those services go by. Each body lives with its own service;
// until it is built, a stand-in in seams/ does the least (seams/README.md).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

struct SpawnInfo;

// ---- Game framework ----
// The framework's profile table and pre-create hook (src/framework/process_create.cpp).
// The process-wide pointer to the record pointers indexed by profile id (by
// default a host table with a row for every 16-bit id, all null).
P32<P32<SpawnInfo>>& profile_table();
// The pre-create verdict (3 refuses; 2 when there is no hook).
using PreCreateHook = u32(u16 id);
Fn32<PreCreateHook>& pre_create_hook();
// The list node the process-list walker is visiting, or null between walks.
void* process_walker_current_node();
// The first node of the scene tree, or null.
void* process_scene_tree_head();
// The profile record of a class id in the game's data (game_actor_profile_record).
#include "hosting/romdata/game_data.h"
// The current fader object (its table pointer is its first word), or null.
void* game_current_fader();
// The player state of a player actor, for the fader watch's line.
void* player_state_of(void* player);

// ---- Actor checks (diag/actors) ----
// 2 proceed, 3 refuse: the framework's pre-create hook (PreCreateHook of
// src/framework/process_create.h). Ids of 512 and above are refused silently;
// an id without a profile entry is refused with two lines the first time.
u32 spawn_gate(u16 class_id);

// ---- Seats ----
// The two hit-cylinder (collider) interface tables.
void seat_hit_cylinder_tables();

// ---- Game state ----
// The game's current level number (negative when none yet).
int level_current();

// ---- Crash reports ----
// A full fault report for the quarantine: the handler's siginfo_t and
// ucontext_t, the fault code and the reason ("quarantine" or
// "quarantine-fatal"). Runs inside the fault handler.
void crash_dump_request(void* siginfo, void* ucontext, u32 code, const char* reason);
// The prepared crash folder (diag/faults), or an empty text when none could be
// used. Prepares and prunes it first when nothing has yet.
const char* crash_folder_path();

// ---- Minigames ----
// Mounts the minigame overlays once per run when the id is a minigame class.
void mg_mount_overlays(u32 class_id);
