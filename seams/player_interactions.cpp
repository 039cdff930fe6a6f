// Stand-ins for the Player's interactions until they are built: the player
// does not talk to itself (refused).

#include "seams/weak.h"
#include "src/player/player_event_services.h"

WEAK s32 player_talk_to_self(Player*, const Vec3*, u16) { return 0; }
