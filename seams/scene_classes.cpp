// Stand-ins for the game's non-level scene classes until they are built: the
// scene-fill address table has no host
// bodies, and the host's title shortcuts find no title screen to read or drive.

#include "hal/level/level_services.h"
#include "hosting/seats/hosted_scene_services.h"
#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK u32 mg_launch_param(int) { return 0; }
WEAK void mg_music_apply(int) {}
WEAK u32& mg_random_word() {
    static u32 word = 0;
    return word;
}
WEAK u32& mg_random_word2() {
    static u32 word = 0;
    return word;
}
WEAK u16 starsel_pad_word() { return 0; }
WEAK u16 starsel_pad_pressed() { return 0; }
WEAK u32 scene_fill_rom_body(int) { return 0; }
WEAK void* download_play_graphics_block() { return nullptr; }
WEAK bool title_view(TitleView*) { return false; }
WEAK bool title_element(int, TitleElement*) { return false; }
WEAK void title_touch_supply(int, int) {}
WEAK int title_choose(int) { return 0; }
WEAK int title_press_file(int) { return 0; }
WEAK bool starsel_grid(StarselGrid*) { return false; }
WEAK void scene_touch_trace_words(SceneTouchTrace*) {}

// The scene classes' tables are host tables of the image's shape; the other
// scene classes have no seat; the title module has no tables and no layout
// symbols to check; no gate is reported.
// The star select's tables are absent and its game words are host bytes.
WEAK bool starsel_scene_data(StarSelData*) { return false; }
// No category-3 sound plays.
WEAK void Sound::PlayCategory3(u32) {}
WEAK StarSelGameWords starsel_game_words() {
    static u8 character, level_character, swap_byte = 0xFF, control_mode;
    return {&character, &level_character, &swap_byte, &control_mode};
}
WEAK ProcessSeat& image_scene_table(u16 id) {
    static ProcessSeat tables[512];
    return tables[id & 511];
}
WEAK void scene_class_seat(u16, SpawnInfo*) {}
WEAK TitleTables title_module_tables() { return {nullptr, 0, nullptr}; }
WEAK TitleLayout title_layout_symbols() { return {}; }

