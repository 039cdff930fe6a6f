// Stand-ins for what the Player calls of code not built yet: its own helpers
// of the action states and of the game framework, the helpers of other groups
// (the tongue's pick-up, the climbing node, the health group),
// the bytes of the player record that other game code sets, and what other
// actors, the camera and the level answer it.

#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

// The Player's helpers of the action states and of the game framework that its
// frame and its resource handling call: the floor kind is not kept yet.
WEAK void Player::SetFloorKind(Player*, u8) {}

// What the action helpers call of other actors: no held player.
WEAK u8 actor_held_player_no(dActor_c*) { return 0xFF; }

// The helpers of other groups that the ground, climbing and tongue code calls:
// the tongue's catch is never taken into the hands.
WEAK s32 player_tongue_pickup(Player*) { return 0; }

// The climbing node's record: no node.
WEAK void climb_node_point(ClimbNode*, Vec3* out) { *out = {0, 0, 0}; }
WEAK fx32 climb_node_length(const ClimbNode*) { return 0; }
WEAK u32 climb_node_flags(const ClimbNode*) { return 0; }



// What the move and the wall helpers call of the health group: no hurt flash.
WEAK void Player::HurtFlash(Player*) {}


// The forms, the hand model and the display flags the scripted states touch:
// the flight form does not start, the hand and the flag byte stay as they are.
WEAK void Player_StartFlightForm(Player*) {}
WEAK void player_hand_frame_reset(Player*) {}
WEAK void player_display_flag_refresh() {}
// What the interactions, powers, talk and carrying call of other groups: no
// actor keeps a contact latch or takes the player's hit, mode byte
// 0 and no message box is open.
WEAK u8* actor_contact_latch(dActor_c*) { return nullptr; }
WEAK bool actor_accepts_hit(dActor_c*, Player*) { return false; }
WEAK u8 game_mode_byte() { return 0; }
// The level has no egg rule.
WEAK bool level_egg_rule() { return false; }
// No actor flies with a phase word yet.
WEAK fx32 actor_flight_phase(const dActor_c*) { return 0; }
