// Stand-ins for what the level path reaches of the game's scene base until
// it is built: the state words are not kept.

#include "hal/level/level_services.h"
#include "seams/weak.h"

WEAK void game_state_words_reset() {}
