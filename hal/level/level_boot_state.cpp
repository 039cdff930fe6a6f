// What the level boot keeps between its calls: the arguments stored by
// level_boot_run for the Stage's slot 0, the result, the level's collision
// owner and the opening's armed flag.
#include "hal/level/level_boot.h"

namespace {
struct BootArgs {
    void* collider = nullptr;
    int spawn = 1;
    void* result = nullptr;
    void* collision_owner = nullptr;
};
BootArgs g_args;

bool g_intro_armed = false;
}  // namespace

void level_boot_store_args(void* collider, int spawn) {
    g_args.collider = collider;
    g_args.spawn = spawn;
}
void level_boot_stored_args(void** collider, int* spawn) {
    if (collider) *collider = g_args.collider;
    if (spawn) *spawn = g_args.spawn;
}
void level_boot_result_store(void* record) { g_args.result = record; }
void* level_boot_result() { return g_args.result; }
int level_boot_spawn_flag() { return g_args.spawn; }
void level_collision_owner_set(void* collider) { g_args.collision_owner = collider; }
void* level_collision_owner() { return g_args.collision_owner; }
void level_collision_owner_forget() { g_args.collision_owner = nullptr; }
void intro_gate_arm() { g_intro_armed = true; }
void intro_gate_disarm() { g_intro_armed = false; }
bool intro_gate_armed() { return g_intro_armed; }
