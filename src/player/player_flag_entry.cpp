// The C entry behind Player_SetFlag: the wing feather's flag is the flight
// form, started with or without its hint. A unit of its own so that a program
// that records the entry's calls can stand in for it.
#include "hosting/entries/entries_services.h"
#include "src/player/player.h"

void player_flag_set(void* player, bool hint) {
    if (player) static_cast<Player*>(player)->StartFlightForm(hint);
}
