// Stand-ins for what the Player calls of code not built yet: what other actors
// and the level answer it.

#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

// What the interactions, powers, talk and carrying call of other groups: no
// actor keeps a contact latch or takes the player's hit, mode byte
// 0 and no message box is open.
WEAK u8* actor_contact_latch(dActor_c*) { return nullptr; }
WEAK bool actor_accepts_hit(dActor_c*, Player*) { return false; }
WEAK u8 game_mode_byte() { return 0; }
