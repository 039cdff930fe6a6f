#include "src/hud/hud_words.h"

#include "hosting/image_band.h"
#include "src/framework/graph_callback.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/twod/twod_game.h"

VX_IMAGE_BAND_OBJECT(HudWords, vx_hud_words, 64);
namespace {
void hud_words_start_values() {
    vx_hud_words = HudWords{};
    vx_hud_words.currentLayer = -1;
    vx_hud_words.countdownTimer = 180;
}
}  // namespace

VX_IMAGE_BAND_START(hud_words_start) { hud_words_start_values(); }

HudWords& hud_words() { return vx_hud_words; }
u8& hud_state_byte() { return vx_hud_words.slideState; }
u8& hud_leave_flag() { return vx_hud_words.leaveFlag; }

// The level boot's display and HUD words: the level draws through no graphics
// block of its own, so none stays current from the scene before; the display
// state byte is cleared; the HUD's words take their start values and its copy
// of the player count the game's count.
void level_display_words_reset(int) {
    game_current_graphics_block_set(nullptr);
    ClearDisplayStateByte();
    hud_words_start_values();
    game_player_count_copy_set(game_player_count());
}
