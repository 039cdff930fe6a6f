// The game's touch-button step as the level frame (Stage::Behavior) and the
// screen composer call it: the HUD's Hud::UpdateTouchButtons; and the byte it
// leaves for each player, 1 while the player's touch lies on a camera button.
#include "src/hud/hud.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_words.h"
#include "src/stage/stage_services.h"

void touch_camera_buttons() { Hud::UpdateTouchButtons(); }

u8 player_camera_touch(int player) {
    if (player < 0 || player >= kHudPlayers) return 0;
    return hud_words().buttonState[player] == 1 ? 1 : 0;
}
