// Stand-ins for what is left of the cutscene side: the credits are never
// queued, the opening words are left as they are, and no script slot is checked.

#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK void* staff_roll_queue() { return nullptr; }
WEAK void opening_words_set(void*, bool, bool, bool) {}
WEAK HostPointerSlots tarko_script_slots() { return {}; }

// The game's table of cutscene scripts is not hosted: no script by index.
WEAK const void* cutscene_script_by_index(int) { return nullptr; }

// The cutscene commands' and the cast's game data: none in this build, so the
// command records are not seated (the dispatchers run the host table), no cast
// with a model is built, and the flights, screens and checks find nothing.
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/ending_scroll_screen.h"
#include "src/cutscene/script_commands.h"

WEAK StateMemberFn* image_script_command_records(ScriptTable) { return nullptr; }
WEAK const u32* rom_script_command_functions(ScriptTable) { return nullptr; }
WEAK const CutsceneCastFiles* cutscene_cast_files(u32, bool) { return nullptr; }
WEAK const Vec3* cutscene_cast25_points() { return nullptr; }
WEAK AnimSetTable cutscene_anim_set_table() { return {nullptr, 0}; }
WEAK const CutsceneFlightPoints* cutscene_flight_points() { return nullptr; }
WEAK u32& cutscene_phase_word() {
    static u32 word = 0;
    return word;
}
WEAK void cutscene_letter_print() {}
WEAK const void* ending_scroll_sprite(u32) { return nullptr; }
WEAK u8& ending_scroll_byte() {
    static u8 byte = 0;
    return byte;
}
WEAK u32* image_cast_model_table(bool) { return nullptr; }
WEAK const u32* rom_cast_model_relocs(bool) { return nullptr; }
WEAK PointerSeatRows cutscene_pointer_seat_rows() { return {nullptr, 0}; }
WEAK StateCellRows ending_state_cell_rows() { return {nullptr, 0}; }
WEAK ScriptRelinkRows cutscene_script_relink_rows() { return {nullptr, 0}; }
WEAK void* cutscene_console_to_host(u32) { return nullptr; }
WEAK u32* intro_dcc_trap_word() { return nullptr; }
WEAK const u8* cutscene_opening_script() { return nullptr; }
WEAK s32 cutscene_sublevel_word() { return 0; }
#include "src/cutscene/ending_star_services.h"
WEAK const EndingStarData* ending_star_data() { return nullptr; }
WEAK const void* ending_star_sprite(EndingSprite, u32) { return nullptr; }
WEAK void ending_text_print(u32) {}
// No script lies at the fixed place: StartFixedTarkoScript starts none.
WEAK const void* fixed_tarko_script() { return nullptr; }
