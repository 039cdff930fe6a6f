/*
 * Creates a process from a profile id: it asks the pre-create hook, writes the creation globals,
 * calls the factory from the id's record and passes the result on to the create phase. The factory
 * takes no arguments, so what the constructors need travels through shared globals that must be
 * set before the call. A step byte and an id word mark the progress, and each way out of
 * CreateProcessById sets them back to idle.
 */
#include "src/framework/process_create.h"

#include "hosting/image_band.h"
#include "src/framework/process_list.h"

namespace {

constexpr u16 kNoCreation = 0xFFFF;

// One row for each u16 value, 0 to 65535, so profile_record can index this table with an id
// without a range check.
P32<SpawnInfo> g_host_profiles[kProfileIds];
// The creation in progress, the spawn arguments, the profile table in use and
// the game's hooks: the world's, so they live in the image.
struct CreateWords {
    CreateGlobals create;
    ActorSpawnGlobals actor_spawn;
    P32<P32<SpawnInfo>> profile_table;
    Fn32<PreCreateHook> pre_create;
    Fn32<ProfileReleaseHook> release;
    u16 creating;
    u8 step;
};
VX_IMAGE_BAND_OBJECT(CreateWords, vx_create_words, 256);
VX_IMAGE_BAND_START(create_words_start) {
    // Zero is an index into the profile table like other ids, so the idle value has to be written
    // at start.
    vx_create_words.creating = kNoCreation;
}

void idle() {
    vx_create_words.step = 0;
    vx_create_words.creating = kNoCreation;
}

}  // namespace

P32<P32<SpawnInfo>>& profile_table() {
    // The host table is put in whenever the word is null, not just once. Callers get a reference
    // to the word and can point it at another table.
    if (!vx_create_words.profile_table) vx_create_words.profile_table = g_host_profiles;
    return vx_create_words.profile_table;
}

const SpawnInfo* profile_record(u16 id) { return profile_table().get()[id].get(); }

CreateGlobals& create_globals() { return vx_create_words.create; }

void SetCreateGlobals(u16 id, ProcessTreeNode* parent, u32 param, u8 kind) {
    vx_create_words.create.param = param;
    vx_create_words.create.profileId = id;
    vx_create_words.create.kind = kind;
    vx_create_words.create.parent = parent;
}

ActorSpawnGlobals& actor_spawn_globals() { return vx_create_words.actor_spawn; }

void SetActorSpawnGlobals(const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot) {
    // Position and rotation are kept as pointers and not copied, so what they point at must stay
    // valid until the constructor has read it.
    vx_create_words.actor_spawn.position = position;
    vx_create_words.actor_spawn.rotation = rotation;
    vx_create_words.actor_spawn.area = area;
    vx_create_words.actor_spawn.spawnSlot = spawn_slot;
    actor_closest_player_cache_clear();
}

u8 spawn_step() { return vx_create_words.step; }
u16 spawn_profile_word() { return vx_create_words.creating; }

Fn32<PreCreateHook>& pre_create_hook() { return vx_create_words.pre_create; }
Fn32<ProfileReleaseHook>& profile_release_hook() { return vx_create_words.release; }

u32 CallPreCreateHook(u16 id) {
    if (!vx_create_words.pre_create) return 2;
    return p32_widen<PreCreateHook>(vx_create_words.pre_create.raw)(id);
}

void CallProfileReleaseHook(u16 id) {
    if (vx_create_words.release) p32_widen<ProfileReleaseHook>(vx_create_words.release.raw)(id);
}

fBase_c* CreateProcessById(u16 id, ProcessTreeNode* parent, u32 param, u8 kind) {
    vx_create_words.creating = id;
    vx_create_words.step = 2;
    if (CallPreCreateHook(id) == 3) {
        idle();
        return nullptr;
    }
    vx_create_words.step = 3;
    // Written after the hook has run, so that a creation made inside the hook cannot leave its own
    // values for this factory.
    SetCreateGlobals(id, parent, param, kind);
    vx_create_words.step = 4;
    // An id without a record is the pre-create hook's to refuse; without a hook
    // it yields no process rather than a call through a null word.
    const SpawnInfo* info = profile_record(id);
    fBase_c* process = info && info->factory ? p32_widen<ProcessFactory>(info->factory.raw)() : nullptr;
    if (!process) {
        idle();
        return nullptr;
    }
    vx_create_words.step = 5;
    AddToCreateList(process);
    idle();
    return process;
}

void AddToCreateList(fBase_c* process) {
    ProcessList::StepPending(process);
    // StepPending has already given the process its first try. One that is marked to be killed,
    // has a deferred add or has left the pending state needs no place in the create list.
    if (process->shouldBeKilled || process->deferredAdd || process->state != kProcessPending) return;
    if (process_phase() == kPhaseCreate)
        process->recreateRequest = 1;
    else
        ProcessList::Append(ProcessManager::CreateList(), &process->nodeA);
}

fBase_c* scene_spawn_actor(u16 id, fBase_c* scene, u32 param, u8 kind) {
    if (!scene) return nullptr;
    return CreateProcessById(id, &scene->treeNode, param, kind);
}

namespace Actor {
fBase_c* Spawn(u16 id, u32 param, const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot) {
    // Runs before the scene is checked, so a call without a current scene returns null but has
    // still replaced the spawn globals and cleared the closest-player cache.
    SetActorSpawnGlobals(position, rotation, area, spawn_slot);
    return scene_spawn_actor(id, static_cast<fBase_c*>(game_current_scene()), param, 2);
}
}  // namespace Actor

u16 process_profile_id(const void* process) { return static_cast<const fBase_c*>(process)->profileId; }

void process_create_reset_for_tests() {
    idle();
    vx_create_words.pre_create = nullptr;
    vx_create_words.release = nullptr;
    vx_create_words.create = {};
    vx_create_words.actor_spawn = {};
    for (auto& row : g_host_profiles) row = nullptr;
    vx_create_words.profile_table = g_host_profiles;
}
