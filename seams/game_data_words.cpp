// Stand-ins for plain words of the game's image until the game's own data is
// hosted: host statics with the game's start values, the frame-loop report
// words at 0, a backup setting whose value goes nowhere, no registered names of
// the shared archive slots, a host static tick record for the handle table's
// build, and no touch block, touch sample buffer or touch ring.

#include "hal/boot/boot_os.h"
#include "hosting/actors/actor_services.h"
#include "hal/boot/small_game_routines_services.h"
#include "hal/cartridge/handle_table.h"
#include "hal/display/display_services.h"
#include "host/frame/selftest/selftest_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/ipc/backup_state.h"
#include "hal/sdat/sound_game_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/models/model_services.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "render/twod/twod_services.h"
#include "src/twod/vram_banks.h"
#include "src/scenes/debug_level_select.h"
#include "render/input/input_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_services.h"
#include "src/camera/camera_services.h"
#include "src/framework/arrow_sign.h"
#include "src/framework/brick_block.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/files/shared_file.h"
#include "src/framework/scene_services.h"
#include "src/stage/stage_services.h"
#include "src/g3d/primitive_draw.h"
#include "src/scenes/game_over.h"
#include "hal/rollback/rollback_services.h"

WEAK u32 watchdog_word_40() { return 0; }
WEAK s32 data_0208ee44() { return 0; }
WEAK u32 data_0209ee90_word_108() { return 0; }

WEAK u8& backup_state_flag() {
    static u8 flag = 1;
    return flag;
}
WEAK u32& backup_state_word() {
    static u32 word = 0;
    return word;
}
WEAK u8& backup_setting_stored() {
    static u8 stored = 0;
    return stored;
}
WEAK u8& backup_setting_current() {
    static u8 current = 0;
    return current;
}
WEAK void backup_setting_pass_on(u32) {}

WEAK const char* fs_archive_slot_name(u32) { return nullptr; }
WEAK void* ov0_build_tick_record() {
    static u32 record[24] = {};
    return record;
}
WEAK TickRecord* ov0_build_tick_record_start() {
    static TickRecord start = {};
    return &start;
}

// The game's global-object chain is empty.
WEAK u32& game_dtor_chain_head() {
    static u32 head = 0;
    return head;
}
// The image's tables, as host tables of the same shape.
WEAK ModelSeat& image_model_table(ModelTable table) {
    static ModelSeat tables[10];
    return tables[static_cast<int>(table)];
}
WEAK u32* clipper_image_table() {
    static u32 words[2];
    return words;
}
WEAK ActorSeat& image_default_actor_table() {
    static ActorSeat table;
    return table;
}
WEAK BgActorSeat& image_dbgactor_base_table() {
    static BgActorSeat table;
    return table;
}
WEAK ActorSeat& image_dcapenemy_table() {
    static ActorSeat table;
    return table;
}
WEAK BgActorSeat& image_pushblock_table() {
    static BgActorSeat table;
    return table;
}
// The image holds no particle tables and no billboard handler table.
WEAK u32* image_particle_table(int) { return nullptr; }
WEAK u32* image_billboard_handler_table() { return nullptr; }
WEAK u32 image_billboard_handler_address() { return 0; }

WEAK u8* game_touch_block() { return nullptr; }
WEAK const u32* game_touch_ring_readers() { return nullptr; }

// The image's soft-reset record pairs and character-wipe table are not hosted.
WEAK const u16* table28_default_pairs() { return nullptr; }
WEAK const u8* character_wipe_table() { return nullptr; }

// The display helpers' words: no banks recorded, copies by the processor, no
// base tile.
WEAK u16* game_vram_bank_record() {
    static u16 record[2];
    return record;
}
WEAK s32& game_default_dma_channel() {
    static s32 channel = -1;
    return channel;
}
WEAK u16& game_map_base_tile() {
    static u16 tile = 0;
    return tile;
}

// The message-lock word the scripted savestate check watches.
WEAK u32& data_0209d660() {
    static u32 word = 0;
    return word;
}

// The small game routines' words: no latch, character 0 outside a session, no
// index or level tables (their default records at 0), no restart angles.
WEAK u8& game_vcall_latch_byte() {
    static u8 latch = 0;
    return latch;
}
WEAK u8 game_current_character_byte() { return 0; }
WEAK u8 game_session_byte() { return 0; }
WEAK const u32* game_table392() { return nullptr; }
WEAK u32 game_table392_default() { return 0; }
WEAK s8 game_level_byte() { return -1; }
WEAK const u32* game_level_table() { return nullptr; }
WEAK u32 game_level_default() { return 0; }
WEAK const u32* game_word_table() { return nullptr; }
WEAK const u16* motion_restart_angles() { return nullptr; }

// The input block is a host static.
WEAK u8* game_input_block() {
    static u8 block[32];
    return block;
}


// The debug level-select table's row names are not in this build.
// The debug level select draws with no font until the game's data gives one.
WEAK LevelSelectFont level_select_font() { return {}; }

// No game over letter data.
WEAK bool gameover_scene_data(GameOverData*) { return false; }

// The radio's queue record is not in the image.
WEAK u32* data_020a89b0() { return nullptr; }
