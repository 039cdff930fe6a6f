// Stand-ins for the 2D engine until it is built (VRAM banks, backgrounds,
// sprites and palettes): nothing is drawn, palettes and fonts are not copied,
// and the sprite shadow block and the bank sets are host statics; the banks go
// back to the LCD controller through the register layer.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "hosting/message/message_services.h"
#include "qvo/io/io.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/entries/entries_services.h"
#include "render/twod/stage_graphics_services.h"
#include "render/twod/twod_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/message/text_services.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/pause/pause_services.h"
#include "src/stage/stage_services.h"
#include "src/framework/scene_services.h"
#include "src/twod/twod_game_services.h"

#include <cstring>

WEAK void texture_palette_banks_set(u32) {}
WEAK void graphics_pointers_clear() {}

WEAK void sprite_tables_update() {}
// A block laid out as the game's: the two buffers 8 and 32 bytes in.
WEAK OamShadowLayout oam_shadow_layout() {
    alignas(4) static unsigned char block[40];
    return {block, block + 8, block + 32};
}


WEAK void stack_bmp_dump() {}

// The bank-state block as the game lays it out: the two bank words at 20 and
// 24 bytes from its start.
WEAK GxBankBand gx_bank_band() {
    static u32 block[8];
    return {block, &block[5], &block[6]};
}

// The game's display state: no sprite shadow to compare against.
WEAK const u8* game_oam_shadow(int) { return nullptr; }


// The game's display-state byte is a host static.
WEAK u8& game_display_state_byte() {
    static u8 byte = 0;
    return byte;
}

// The game's 2D defaults and its level graphics set-up do nothing; the graphics
// number is 0 and the flag byte a host static.
WEAK void game_2d_engine_defaults() {}
WEAK int sub_screen_graphics_number() { return 0; }
WEAK u8& game_graphics_flag_byte() {
    static u8 flags = 0;
    return flags;
}
namespace Stage {
WEAK void LoadGraphics2D(int, int) {}
}  // namespace Stage

WEAK u32 G2_GetBG3CharPtr() { return 0; }

// The shared 2D display byte as a host static.
WEAK u8& shared_2d_display_byte() {
    static u8 byte = 0;
    return byte;
}

// The text layers have no memory and there is no font; the display shadows
// are host statics.
WEAK TextMemory text_layer_chars(int) { return {nullptr, 0}; }
WEAK TextMemory text_layer_screen(int) { return {nullptr, 0}; }
WEAK const u8* text_font(int) { return nullptr; }
WEAK u16& display_shadow(int engine) {
    static u16 shadows[2];
    return shadows[engine & 1];
}

// No 2D scene table: no sprite and no corner sprite.
WEAK const void* bounce_scene_definition(BounceScene*) { return nullptr; }
WEAK void bounce_scene_corner_sprite(BounceScene*) {}

// The level's 2D screens without the alternative loader and the text
// layer: nothing is loaded, the language is
// the default, the pause screen and event data are idle.
WEAK void LevelScreens::AltLoad() {}
WEAK void TextLayer::Start(u32) {}
WEAK u8 GetLanguage() { return 1; }
WEAK u8 pause_screen_state_byte() { return 0; }
WEAK bool event_data_active() { return false; }
WEAK bool level_screens_alt_second_flag() { return false; }
WEAK u8& level_2d_state_byte() {
    static u8 byte = 0;
    return byte;
}
WEAK void level_cached_bg_offset_clear() {}

// The blend and window register shadows are all 0.
WEAK DisplayRegisterShadows display_register_shadows(int) { return {}; }

// The HUD's background graphics of a level: nothing loads.
WEAK void LoadHudBgGraphics() {}
// The HUD's level stopwatch never runs.
WEAK bool level_stopwatch_running() { return false; }
WEAK u16 level_stopwatch_stop() { return 0; }
// Nor does it run again after a pause.
WEAK void level_stopwatch_resume_after_pause() {}

// The engine-A brightness does not follow the teleport yet.
WEAK void screen_darkness_set(u32) {}
