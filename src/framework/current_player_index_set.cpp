// The Player's frame sets the current-player index (its own number in a
// session or a script, else 0).
#include "src/player/player_services.h"

void game_current_player_index_set(int index) { game_current_player_index_word() = index; }
