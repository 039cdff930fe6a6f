// The game's mode byte as the level boot reads it (2 while the staff roll
// runs): the game's own query.
#include "hal/level/level_services.h"
#include "src/twod/twod_game_services.h"

int game_mode() { return GetGameMode(); }
