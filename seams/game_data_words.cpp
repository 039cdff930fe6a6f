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
#include "src/pause/pause_services.h"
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

// The sound library's tables from the cartridge's data: every volume at 0 dB,
// every channel-volume byte 0, the music-layer fades standing still, and no
// archive path (the game's own archive open is not attempted).

WEAK const s16* SndVolumeTable() {
    static const s16 table[128] = {};
    return table;
}
WEAK const u8* SndChannelVolumeTable() {
    static const u8 table[724] = {};
    return table;
}
WEAK s32 snd_music_layer_rate(int) { return 0; }
WEAK const char* snd_archive_path() { return nullptr; }

// The message-box sprite templates live in the game's static data.
WEAK bool msgbox_sprite_templates(u16 (*)[3]) { return false; }
// The minimap-arrow sprite templates live in the game's static data.
WEAK int minimap_arrow_templates(u16 (*)[4]) { return 0; }
WEAK int camera_button_templates(int, u16 (*)[4]) { return 0; }
WEAK u8* game_touch_block() { return nullptr; }
WEAK const u32* game_touch_ring_readers() { return nullptr; }

WEAK int message_font_width(int) { return 0; }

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

// No script has a role, and the object tables are empty.
WEAK const void* tarko_script_by_role(TarkoScriptRole) { return nullptr; }
WEAK u32& game_activity_word() {
    static u32 word = 0;
    return word;
}
WEAK const u16* level_object_id_table(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const u16* level_kind_profile_table() { return nullptr; }
WEAK const u8* level_kind_flag_table() { return nullptr; }
WEAK const s8* entrance_wipe_table(u32* count) {
    *count = 0;
    return nullptr;
}

// No text tables: glyphs are 8 pixels wide and drawn unmasked, and no digit,
// symbol, place value or object-message pair exists.
WEAK TextTables text_tables() { return {}; }
// The background offset cache: a host static of its three pairs.
WEAK BgOffsetPair* bg_offset_cache() {
    static BgOffsetPair pairs[kBgOffsetPairs] = {};
    return pairs;
}

// The camera's fixed values are not hosted; the offset vectors and the input
// block are host statics.
WEAK const CameraFixedData* camera_fixed_data() { return nullptr; }
WEAK Vec3* camera_offset_vectors() {
    static Vec3 vectors[3];
    return vectors;
}
WEAK u8* game_input_block() {
    static u8 block[32];
    return block;
}

// The key variants' model tables as host statics with no handle in them.
WEAK KeyVariantModelTables* key_variant_model_tables() {
    static KeyVariantModelTables tables{};
    return &tables;
}

// No arrow sign file table is hosted.
WEAK const ArrowSignFiles* arrow_sign_file_table() { return nullptr; }
// Nor the brick blocks' one.
WEAK const BrickBlockFiles* brick_block_file_table() { return nullptr; }

// The castle overlay's watched words are not hosted.
WEAK u16* ss_watch_gap_halfword() { return nullptr; }
WEAK const u8* ss_watch_water_record() { return nullptr; }
WEAK const u16* ss_watch_water_id() { return nullptr; }

// The Stage's tables of the game's image: no level headers, sequences, banks,
// music, modules, skyboxes, star layouts or reset block.
WEAK u32* game_level_header_table() { return nullptr; }
WEAK const s16* game_level_sequence_table() { return nullptr; }
WEAK const s16* game_level_bank_table() { return nullptr; }
WEAK const s16* game_level_music_table() { return nullptr; }
WEAK const u8* game_level_module_rows() { return nullptr; }
WEAK const void* game_level_module(int, int) { return nullptr; }
WEAK const void* game_shared_level_module(int) { return nullptr; }
WEAK const void* game_arena_level_module() { return nullptr; }
WEAK int game_level_extra_module(int) { return -1; }
WEAK const void* game_level_extra_module_record(int) { return nullptr; }
WEAK const u16* game_skybox_file_table(u32* count) {
    *count = 0;
    return nullptr;
}
WEAK const u8* game_vs_star_layout_table() { return nullptr; }
WEAK const u32* game_reset_block() { return nullptr; }
// No Stage sprites in the image.
WEAK const void* game_stage_sprite(StageSprite, u32) { return nullptr; }
// The digits' glyph widths are not hosted.
WEAK const u8* glyph_width_table() { return nullptr; }

// The Player's words of the game's image: the notice byte, the ledge-hang
// request and the carried Dinnet byte are host statics.
WEAK u8* game_notice_byte() {
    static u8 notice;
    return &notice;
}
WEAK u32* game_ledge_hang_request() {
    static u32 request;
    return &request;
}
WEAK u8* game_carried_dinnet_byte() {
    static u8 carried;
    return &carried;
}

// No character swap is queued; the per-player character table is host
// statics; there is no area table.
WEAK s8* game_queued_swap() {
    static s8 swap = -1;
    return &swap;
}
WEAK u8* game_player_character_entry(int player_no) {
    static u8 characters[4];
    return player_no >= 0 && player_no < 4 ? &characters[player_no] : nullptr;
}
WEAK const u8* game_area_record(s8) { return nullptr; }

// No global animation record, sub room 0.
WEAK const u32* game_global_anim_record_flags() { return nullptr; }
WEAK u8 game_sub_room_byte() { return 0; }

// The game's restart latch is a host static.
WEAK u8* game_restart_latch() {
    static u8 latch;
    return &latch;
}

// The pause menu's and the dialogs' tables: no row offsets, boxes, page
// controls, sprites, course names or stop list.
WEAK const u16* pause_row_offsets(PauseRowTable) { return nullptr; }
WEAK bool pause_map_box(PauseBox, PauseMapBox*) { return false; }
WEAK PauseBgControls pause_castle_page_controls() { return {-1, -1, -1}; }
WEAK s32 pause_control_mode_screen(int) { return -1; }
WEAK const void* pause_sprite(PauseSprite, int) { return nullptr; }
WEAK bool course_name_message(int, u16*) { return false; }
WEAK const u8* pause_stop_list() { return nullptr; }

// The debug level-select table's row names are not in this build.

// The words the per-player flag records use: the flag bytes, the host halfword and latch are host statics; no area table and no
// setting record. The flag bytes are a whole flag record: what this console
// publishes becomes its record on the others (byte 4 the control mode, byte 16
// the flight forms).
WEAK u8* game_flag_bytes(u32* count) {
    static u8 bytes[kPlayerRecordBytes];
    *count = sizeof bytes;
    return bytes;
}
WEAK u8* area_record_done_byte(int) { return nullptr; }
WEAK u16* game_host_halfword() {
    static u16 word = 0;
    return &word;
}
WEAK u8* game_host_latch() {
    static u8 latch = 0;
    return &latch;
}
WEAK const u8* game_setting_record() { return nullptr; }
// The printer's banks, width, colour, icon, digit and character-code tables
// live in the game's static data: without them no bank is loaded.
WEAK PrinterTables printer_tables() { return {}; }

// The radio's queue record is not in the image.
WEAK u32* data_020a89b0() { return nullptr; }
