// Creation by profile id and destruction: the profile table, the creation path
// with its progress markers, hooks and creation globals, the actor-spawn
// entries and the profile-release hook at the end of a cleanup.
//
// Start: the profile table is empty until the host registers the classes it
// hosts; both hooks are null. Stop: never. State: the table pointer, the
// creation and actor-spawn globals, the progress markers and the hooks are host
// statics; the profile records are the registering classes' own. Game thread
// only; creation may run inside any phase.
#pragma once

#include <cstddef>

#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fbase.h"

// ProcessFactory, the factory type, and SpawnInfo, the profile record, are the
// registry's (hosting/actors/actor_registry.h), which fills the profile table.

inline constexpr u32 kProfileIds = 0x10000;
// profile_table, the process-wide pointer to the record pointers indexed by
// profile id, is in hosting/actors/actor_services.h.
// The record of a profile id, or null.
const SpawnInfo* profile_record(u16 id);

// The creation globals, written just before the factory call and read by the
// fBase_c constructor.
struct CreateGlobals {
    u32 param;
    u16 profileId;
    u8 kind;
    P32<ProcessTreeNode> parent;
};
CreateGlobals& create_globals();
void SetCreateGlobals(u16 id, ProcessTreeNode* parent, u32 param, u8 kind);

// The actor spawn globals (read by the dActor_c constructor); kept until the next set.
struct ActorSpawnGlobals {
    P32<const Vec3> position;
    P32<const u16> rotation;  // three angles
    s8 area;
    u16 spawnSlot;
};
ActorSpawnGlobals& actor_spawn_globals();
void SetActorSpawnGlobals(const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot);
// The actor base's closest-player cache, cleared by every SetActorSpawnGlobals.
void actor_closest_player_cache_clear();

// The progress of a creation: the step byte (0 idle, 2 asking the pre-create
// hook, 3 writing the globals, 4 in the factory, 5 adding to the lists) and the
// id word of the profile being created (0xFFFF when idle).
u8 spawn_step();
u16 spawn_profile_word();

// The hooks: the pre-create verdict (3 refuses; 2 when there is no hook) and the
// release after a process of the id has been freed.
// (PreCreateHook and pre_create_hook are in hosting/actors/actor_services.h.)
using ProfileReleaseHook = void(u16 id);
Fn32<ProfileReleaseHook>& profile_release_hook();
u32 CallPreCreateHook(u16 id);
void CallProfileReleaseHook(u16 id);

// Null when the hook refuses or the factory gives nothing; the markers are idle
// again either way.
fBase_c* CreateProcessById(u16 id, ProcessTreeNode* parent, u32 param, u8 kind);
// Runs the create phase on the new process at once; a process still pending
// goes to the create list (or, while that list is walked, asks the tree pass to
// append it).
void AddToCreateList(fBase_c* process);
// Under the scene's tree node; null for no scene.
fBase_c* scene_spawn_actor(u16 id, fBase_c* scene, u32 param, u8 kind);
namespace Actor {
// Under the current scene with kind 2.
fBase_c* Spawn(u16 id, u32 param, const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot);
}  // namespace Actor

// The scene the scene base published as current, or null.
void* game_current_scene();

// The process record's 16-bit profile id.
u16 process_profile_id(const void* process);

// Tests only: markers idle, hooks and globals cleared, the table emptied.
void process_create_reset_for_tests();
