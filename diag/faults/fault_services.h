// What the fault handler and the crash and exit reports call of the rest of the
// host: the guarded-call helper's recovery, and plain reads of words other
// services own. The reports test every address they get here for readability
// before they follow it.
#pragma once

#include "hosting/guard/guard.h"
#include "hosting/types.h"
#include "render/twod/twod_services.h"

s32 host_frame_count();
int level_current();
// This console's player slot (the game's player table and a player's position,
// game_player_actor and player_position_get: render/twod/twod_services.h).
int GetLocalPlayerIndex();
// The list node the process-list walker is visiting (null between walks); its
// third word is its owner, the process being run.
void* process_walker_current_node();
u16 process_profile_id(const void* process);
// The class-name lookup the actor class registry installs; null until then.
using ActorClassNameHook = const char*(u32 id);
ActorClassNameHook* actor_class_name_hook();
// The word that holds the game's particle-tracker pointer, or null.
void* watch_record_tracker();
// The play log's path, "off" while no play log is open.
const char* playlog_name();
// The crash notes that start-up steps leave (lines separated by CR LF).
const char* crash_notes();
