// Stand-ins for the parts of the game's framework not built yet: the key words
// and the key history are host statics, there is no current scene or graphics
// block, the soft reset latch never fires, the blink clock stands still, the
// game is in adventure mode, the actor bases answer with their defaults.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "qvo/backup/backup_services.h"
#include "seams/weak.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"

namespace {
u16 g_keys_current[16], g_keys_pressed[16], g_keys_pressed_copy[16];
u16 g_key_history[32];
u32 g_key_history_index;
u16 g_key_history_latest;
}  // namespace


WEAK void* game_current_scene() { return nullptr; }
WEAK void scene_frame_flag_clear(void*) {}
WEAK void* game_current_graphics_block() { return nullptr; }

WEAK void gx_reset_arm() {}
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

// The actor base's closest-player cache: there is none to clear yet.
WEAK void actor_closest_player_cache_clear() {}

// The base-class bodies answer with the framework's defaults and change nothing.
WEAK u32 cshim_dActor_c_BeforeInitResources(dActor_c*) { return 1; }
WEAK void cshim_dActor_c_AfterInitResources(dActor_c*, s32) {}
WEAK bool cshim_dActor_c_BeforeCleanupResources(dActor_c*) { return true; }
WEAK bool cshim_dActor_c_BeforeBehavior(dActor_c*) { return true; }
WEAK bool cshim_dActor_c_BeforeRender(dActor_c*) { return true; }
WEAK s32 cshim_dActor_c_OnTurnIntoEgg(dActor_c*, Player*) { return 0; }
WEAK fx32 cshim_dActor_c_OnAimedAtWithEgg(dActor_c*) { return 81920; }
WEAK Vec3* cshim_dActor_c_OnAimedAtWithEggReturnVec(dActor_c*, Vec3* out) { return out; }
WEAK dActor_c* cshim_dActor_c_DestructThunk(dActor_c* actor) { return actor; }
WEAK void cshim_dEnemyBase_c_Dtor(dEnemyBase_c*) {}
WEAK void cshim_dCapEnemy_c_Dtor(dCapEnemy_c*) {}
WEAK void cshim_dBgActor_c_Dtor(dBgActor_c*) {}
WEAK void dbgactor_slot31_method(dBgActor_c*) {}
WEAK void dbgactor_destroy(dBgActor_c*) {}
