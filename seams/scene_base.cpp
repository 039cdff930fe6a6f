// Stand-ins for what the level path reaches of the game's scene base until
// it is built: no scene spawns and the state words are not kept.

#include "hal/level/level_services.h"
#include "seams/weak.h"

WEAK void game_state_words_reset() {}
namespace Scene {
WEAK bool SpawnIfNecessary() { return false; }
}  // namespace Scene
