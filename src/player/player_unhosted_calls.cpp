// The count of state calls that reached an address without a host body, as
// the frame overlay reads it. (A unit of its own: the overlay's tests stand
// in for it.)
#include "src/player/player_state_hosting.h"

u32 unhosted_slot_calls() { return g_player_unhosted_calls; }
