// Stand-ins for the game's scene base and its scene and level changes until
// they are built: no scene is ever pending and none spawns, no level is
// pending, the level words keep their start values, and there is no fader.

#include "hal/level/level_services.h"
#include "seams/weak.h"

WEAK LevelWords& game_level_words() {
    static LevelWords words = {-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 255, 0};
    return words;
}
WEAK u32& installed_fader_word() {
    static u32 word = 0;
    return word;
}
WEAK bool installed_fader_interp(s32* interp) {
    *interp = 4096;
    return false;
}
WEAK void scene_current_set(void*) {}
WEAK void game_state_words_reset() {}
WEAK u32& fade_colour_word() {
    static u32 word = 0;
    return word;
}
namespace Scene {
WEAK bool SpawnIfNecessary() { return false; }
}  // namespace Scene
