// The byte the touch-button step leaves for each player: 1 while the player's
// touch lies on a camera button (Hud::UpdateTouchButtons).
#include "src/hud/hud_internal.h"
#include "src/hud/hud_words.h"
#include "src/stage/stage_services.h"

u8 player_camera_touch(int player) {
    if (player < 0 || player >= kHudPlayers) return 0;
    return hud_words().buttonState[player] == 1 ? 1 : 0;
}
