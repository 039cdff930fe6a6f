// The minigame rows of the scene registry.
#include "src/minigames/framework/mg_games.h"

#include "src/minigames/framework/mg_base.h"

// A test program's own game, when it links one.
extern "C" const MgGameRow mg_test_game_row __attribute__((weak));

const MgGameRow* mg_game_row(u16 scene) {
    if (scene < kMgFirstScene || scene > kMgLastScene) return nullptr;
    const MgGameRow* test_game = &mg_test_game_row;
    if (test_game && test_game->scene == scene) return test_game;
    return nullptr;
}

void mg_game_seat(u16 scene) {
    if (const MgGameRow* row = mg_game_row(scene); row && row->seat) row->seat();
}
