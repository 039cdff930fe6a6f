// The Player's console method table: the 31-word table in the game's image that
// every Player object points at, and the seat routine that fills it.
//
// The seat routine first has the Player's state-object cells seated and
// checked (a wrong cell ends the run), then writes the Player trap into all 31
// words and the host thunks over them:
//
// | slot | word                                                            |
// | 0    | Player::InitResources with the save's opening-seen bit cleared   |
// |      | for the call and put back after                                 |
// | 1, 2, 4, 7, 10, 12 | the inherited dActor_c / fBase_c methods          |
// | 3    | Player::CleanupResources                                        |
// | 5    | dActor_c's shared AfterCleanupResources body                    |
// | 6    | the host's behaviour body (the mod hooks around Behavior)        |
// | 8, 11 | the shared empty body                                          |
// | 9    | 1 at once for a Player held in a game player slot, else the     |
// |      | host's player drawing, then 1                                   |
// | 13, 14, 15, 30 | the Player trap (fatal)                               |
// | 16, 17 | the destructor under the census; the deleting destructor     |
// | 18   | answers 1                                                       |
// | 19, 20, 29 | dActor_c's OnTurnIntoEgg, Virtual50, OnAimedAtWithEgg     |
// | 21-27 | one shared thunk: AfterInitResources, then null                |
// | 28   | the named refusal: "UNHOSTED: Player vtable slot 28 ..." and the |
// |      | Player goes to the quarantine                                   |
//
// Start: the actor registry runs the seat routine from the PLAYER row at every
// level bring-up. Stop: the table lives for the process. Hooks no register.
// State: the table is the game's data; this unit keeps nothing.
#pragma once

#include "hosting/seats/slots.h"

struct Player;

// The actor registry's seat routine of the PLAYER row.
void player_console_table_seat();

// The table of the game's image that the seat fills (the game's data under
// seats.player; null when it holds none: the seat routine then seats nothing
// and says so, and a Player keeps the actor base's table).
ActorSeat* image_Player_table();

// The slot bodies the seat writes that are this unit's own, for the checks.
namespace player_seat {
s32 init_resources(void* player);
s32 render(void* player);
s32 hit_slot(void* player, Player* other);
s32 hit_from_underneath(void* player, Player* other);
void destroy(Player* player);
}  // namespace player_seat
