// Stand-ins for words and tables of the game's image whose owners are not
// built yet: host statics with the game's start values, words answering a
// constant, tables the image does not hold (null), a host seat (the Clipper's
// table) and a backup setting whose value goes nowhere.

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
#include "hal/rollback/rollback_services.h"

// The frame divider word the frame loop's report prints (the divider itself is
// hal/threads' game_frame_divider).
WEAK s32 data_0208ee44() { return 0; }

// The Clipper's table is a host seat: its deleting destructor is seated before
// main, ahead of the game data image's fill, so no cartridge bytes are read
// into it.
WEAK u32* clipper_image_table() {
    static u32 words[2];
    return words;
}

// No particle tables and no billboard handler table: nothing seats them yet,
// and the level boot's check of their words stops the program on unseated
// ones.
WEAK u32* image_particle_table(int) { return nullptr; }
WEAK u32* image_billboard_handler_table() { return nullptr; }
WEAK u32 image_billboard_handler_address() { return 0; }


// The small game routines' bytes of other owners: the current character of the
// player table, the game-mode byte and the level byte (character 0 outside a
// session, no level).
WEAK u8 game_current_character_byte() { return 0; }
WEAK u8 game_session_byte() { return 0; }
WEAK s8 game_level_byte() { return -1; }

// The input block is a host static.
WEAK u8* game_input_block() {
    static u8 block[32];
    return block;
}


// The debug level-select table's row names are not in this build.

