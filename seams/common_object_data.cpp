// Stand-in for what the castle's light beam takes of the Player: no view-mode
// byte (the beam gives no message).

#include "seams/weak.h"
#include "src/actors/common/bomb_services.h"
#include "src/actors/common/light_beam.h"

// The player's view-mode byte the beam reads: 0 (no message is given).
WEAK u8 player_view_mode_byte(const Player*) { return 0; }
