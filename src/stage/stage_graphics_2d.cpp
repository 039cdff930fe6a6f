// The Stage's 2D screen set-up of a level: the 2D side's level screens (the
// background controls, the HUD graphics by language, the message font), with
// the alternative loader for a versus match.
#include "src/stage/stage.h"
#include "src/twod/twod_game.h"

void Stage::LoadGraphics2D(int versus, int level) { GX::SetupLevelScreens(versus != 0, level); }
