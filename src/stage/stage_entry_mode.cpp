// The stage's entry mode is the reason the current level was entered (the
// level change's reason byte, taken from the pending one at the boot). (A unit
// of its own, so that the HUD's tests can stand in for it.)
#include "src/game_services.h"
#include "src/player/player_services.h"

u8 game_entry_mode() { return game_level_words().current_reason; }
