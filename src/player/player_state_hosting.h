// How the Player's state cells reach host code. The start-up check
// (hosting/states/player_state_cells) replaces every filled cell's cartridge
// address by the address's state wrapper; a wrapper applies online owner sync
// and enters player_action_dispatch, which runs the mod hooks around
// player_state_dispatch, the dispatcher from a cartridge address to its host
// body (the table src/player/player_states.tsv names the bodies; an address
// without one is counted, reported and answers 1). The dispatcher also serves
// the Player's other member-pointer tables (entry sub-steps, pick-up kinds,
// per-character airborne bodies).
//
// Start: nothing; the switches are read once on first use. Stop: none. State:
// the trace's remembered addresses, the unhosted count and the switches, host
// statics. Game thread only.
#pragma once

#include <cstdint>
#include <span>

#include "hosting/states/player_state_cells.h"
#include "src/player/player.h"

// Runs the state function of a cartridge address, with the mod hooks around it
// outside online play: the state function's result.
s32 player_action_dispatch(void* player, u32 address);
// Runs the host body of a cartridge address: its result, 1 for an address
// without a host body (counted and reported).
s32 player_state_dispatch(Player* player, u32 address);
// The calls that reached an address without a host body (the frame overlay
// shows them beside the local player's state cell).
u32 unhosted_slot_calls();
extern u32 g_player_unhosted_calls;

// A player owned by another peer under owner sync, whose current state's Main
// cell holds `entry`: its body animation advances and true comes back (the
// Main is not run).
bool player_owner_sync_animates(Player* player, StateEntry* entry);

// The state wrapper of cartridge address A: a plain function whose address is
// stored in the state cells that held A.
template <u32 A> s32 player_state_wrapper(void* self) {
    Player* player = static_cast<Player*>(self);
    if (player_owner_sync_animates(player, &player_state_wrapper<A>)) return 1;
    return player_action_dispatch(player, A);
}
