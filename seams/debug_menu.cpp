// Stand-ins for what the debug menu and the frame use of services not built
// yet: no key rebind capture waits, the pause
// menu takes no input, there are no host camera modes, the run mode goes
// nowhere, and a warp moves the player's position only.

#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "render/input/input_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

WEAK bool debug_key_rebind_waiting() { return false; }

WEAK bool pause_menu_input(bool, const PadState&) { return false; }
WEAK bool hostcam_modes_available() { return false; }
WEAK void hostcam_set_mode(int) {}
WEAK void host_run_mode_apply(int) {}
WEAK void player_warp_to(void* player, s32 x, s32 y, s32 z, s16) {
    if (player) player_position_set(player, x, y, z);
}
