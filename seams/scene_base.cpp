// Stand-ins for what the level path reaches of the game's scene base until
// it is built: no scene spawns, the state words and the fade colour are statics.

#include "hal/level/level_services.h"
#include "seams/weak.h"

WEAK void game_state_words_reset() {}
WEAK u32& fade_colour_word() {
    static u32 word = 0;
    return word;
}
namespace Scene {
WEAK bool SpawnIfNecessary() { return false; }
}  // namespace Scene
