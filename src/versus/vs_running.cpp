// Whether a versus match is on, for the name tags (render/twod).
#include "src/game_services.h"

bool versus_match_running() { return game_level_words().versus_mode == 1; }
