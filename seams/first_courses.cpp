// Stand-ins for the first courses' actors until they are built: no actor of
// theirs exists, so a state change runs nothing and answers 1 (done).

#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK u32 Actor_SetStateAndEnter(void*, u32) { return 1; }

// The game over menu's rows are not painted.
WEAK void GameOver_PaintMenuRows(dScGameOver_c*, bool) {}
