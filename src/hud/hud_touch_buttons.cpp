// The game's touch-button step as the level frame (Stage::Behavior) and the
// screen composer call it: the HUD's Hud::UpdateTouchButtons.
#include "src/hud/hud.h"
#include "src/stage/stage_services.h"

void touch_camera_buttons() { Hud::UpdateTouchButtons(); }
