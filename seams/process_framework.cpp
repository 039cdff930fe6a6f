// Stand-ins for the game's process framework until it is built: the process
// lists and the scene tree are empty, the phase word, the key words and the key
// history are host statics, there is no current scene or graphics block, the
// soft reset latch never fires, the frame and blink clocks stand still, and the
// game is in adventure mode.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "qvo/backup/backup_services.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

namespace {
u32 g_process_phase;
u16 g_keys_current[16], g_keys_pressed[16], g_keys_pressed_copy[16];
u16 g_key_history[32];
u32 g_key_history_index;
u16 g_key_history_latest;
}  // namespace

WEAK ProcessList* process_list_cleanup() { return nullptr; }
WEAK ProcessList* process_list_pending() { return nullptr; }
WEAK ProcessList* process_list_behaviour() { return nullptr; }
WEAK ProcessTree* process_scene_tree() { return nullptr; }
WEAK int cshim_ProcessList_ForEach(ProcessList*) { return 1; }
WEAK int cshim_ProcessTree_ForEach(ProcessTree*) { return 1; }
WEAK u32& process_phase() { return g_process_phase; }

WEAK void* game_current_scene() { return nullptr; }
WEAK void scene_frame_flag_clear(void*) {}
WEAK void* game_current_graphics_block() { return nullptr; }
WEAK void vcall_slot6(void*) {}

WEAK void gx_reset_arm() {}
WEAK void game_frame_clock_step() {}
WEAK s32 game_blink_clock() { return 0; }

WEAK void func_02023498() {}
WEAK u16& game_keys_current(int slot) { return g_keys_current[slot & 15]; }
WEAK u16& game_keys_pressed(int slot) { return g_keys_pressed[slot & 15]; }
WEAK u16& game_keys_pressed_copy(int slot) { return g_keys_pressed_copy[slot & 15]; }
WEAK u16* game_key_history() { return g_key_history; }
WEAK u32& game_key_history_index() { return g_key_history_index; }
WEAK u16& game_key_history_latest() { return g_key_history_latest; }
WEAK void game_pad_record_store(int, u16, u16) {}
WEAK u16 game_pad_keys(int) { return 0; }
WEAK u16 game_raw_keys(int) { return 0; }

WEAK u8 soft_reset_latch() { return 0; }
WEAK void CheckSoftResetLatch() {}
WEAK u32 data_0209f1e0() { return 0; }
WEAK u32 data_0209f1dc() { return 0; }

WEAK u8 GetGameMode() { return 0; }
WEAK void game_mode_set(int) {}

// The profile table: a host static of the game's 512 entries, empty until the
// registry fills it; the spawn hook is not called by anything yet; the walker
// visits no node and the scene tree has none.
WEAK P32<SpawnInfo>* game_profile_table() {
    static P32<SpawnInfo> table[kProfileTableEntries] = {};
    return table;
}
WEAK void game_spawn_hook_install(int (*)(u32)) {}
WEAK void* process_walker_current_node() { return nullptr; }
WEAK void* process_scene_tree_head() { return nullptr; }
