#include "src/framework/process_create.h"

#include "src/framework/process_list.h"

namespace {

constexpr u16 kNoCreation = 0xFFFF;

P32<SpawnInfo> g_host_profiles[kProfileIds];
P32<P32<SpawnInfo>> g_profile_table = nullptr;
CreateGlobals g_create;
ActorSpawnGlobals g_actor_spawn;
u8 g_step = 0;
u16 g_creating = kNoCreation;
Fn32<PreCreateHook> g_pre_create = nullptr;
Fn32<ProfileReleaseHook> g_release = nullptr;

void idle() {
    g_step = 0;
    g_creating = kNoCreation;
}

}  // namespace

P32<P32<SpawnInfo>>& profile_table() {
    if (!g_profile_table) g_profile_table = g_host_profiles;
    return g_profile_table;
}

const SpawnInfo* profile_record(u16 id) { return profile_table().get()[id].get(); }

CreateGlobals& create_globals() { return g_create; }

void SetCreateGlobals(u16 id, ProcessTreeNode* parent, u32 param, u8 kind) {
    g_create.param = param;
    g_create.profileId = id;
    g_create.kind = kind;
    g_create.parent = parent;
}

ActorSpawnGlobals& actor_spawn_globals() { return g_actor_spawn; }

void SetActorSpawnGlobals(const Vec3* position, const u16* rotation, s8 area, u16 spawn_slot) {
    g_actor_spawn.position = position;
    g_actor_spawn.rotation = rotation;
    g_actor_spawn.area = area;
    g_actor_spawn.spawnSlot = spawn_slot;
    actor_closest_player_cache_clear();
}

u8 spawn_step() { return g_step; }
u16 spawn_profile_word() { return g_creating; }

Fn32<PreCreateHook>& pre_create_hook() { return g_pre_create; }
Fn32<ProfileReleaseHook>& profile_release_hook() { return g_release; }

u32 CallPreCreateHook(u16 id) {
    if (!g_pre_create) return 2;
    return p32_widen<PreCreateHook>(g_pre_create.raw)(id);
}

void CallProfileReleaseHook(u16 id) {
    if (g_release) p32_widen<ProfileReleaseHook>(g_release.raw)(id);
}

fBase_c* CreateProcessById(u16 id, ProcessTreeNode* parent, u32 param, u8 kind) {
    g_creating = id;
    g_step = 2;
    if (CallPreCreateHook(id) == 3) {
        idle();
        return nullptr;
    }
    g_step = 3;
    SetCreateGlobals(id, parent, param, kind);
    g_step = 4;
    // An id without a record is the pre-create hook's to refuse; without a hook
    // it yields no process rather than a call through a null word.
    const SpawnInfo* info = profile_record(id);
    fBase_c* process = info && info->factory ? p32_widen<ProcessFactory>(info->factory.raw)() : nullptr;
    if (!process) {
        idle();
        return nullptr;
    }
    g_step = 5;
    AddToCreateList(process);
    idle();
    return process;
}

void AddToCreateList(fBase_c* process) {
    ProcessList::StepPending(process);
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
    SetActorSpawnGlobals(position, rotation, area, spawn_slot);
    return scene_spawn_actor(id, static_cast<fBase_c*>(game_current_scene()), param, 2);
}
}  // namespace Actor

u16 process_profile_id(const void* process) { return static_cast<const fBase_c*>(process)->profileId; }

void process_create_reset_for_tests() {
    idle();
    g_pre_create = nullptr;
    g_release = nullptr;
    g_create = {};
    g_actor_spawn = {};
    for (auto& row : g_host_profiles) row = nullptr;
    g_profile_table = g_host_profiles;
}
