// Stand-in for the minigame games' overlay's static constructors until the
// games are built: they write nothing (the tables keep the game data's words).
// One entry stands for all thirty-one by their run order, which spans the
// games and the framework's pieces, so no one row stands for it.

#include "seams/weak.h"
#include "src/minigames/hosting/minigame_game_services.h"

WEAK void mg_games_static_constructor(u32) {}
