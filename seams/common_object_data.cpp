// Stand-ins for what the player cannon and the castle's light beam take of
// classes not built yet: no camera target records of the cannon's ride and
// aim (the camera keeps its own target), no grab test of the Player (a grab
// touch alone decides) and no view-mode byte (the beam gives no message). The
// camera's target behaviours and the Player will provide the bodies.

#include "seams/weak.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/light_beam.h"

WEAK const void* cannon_camera_target(int) { return nullptr; }
WEAK bool player_grab_test(Player*, dActor_c*) { return true; }
// The player's view-mode byte the beam reads: 0 (no message is given).
WEAK u8 player_view_mode_byte(const Player*) { return 0; }
