// The Player's state-object cells: the 78 state objects of the game's static
// data hold, in their Init, Main and Cleanup cells, the cartridge addresses of
// the state functions. The check proves every cell against the cartridge's
// own cell table and points each at its host wrapper.
//
// Start: the Player's seat routine runs the check once, before it fills the
// Player's table. Stop: the cells keep their wrappers for the process. Hooks
// no register. State: the once flag of this unit; the cells are the image's.
#pragma once

#include <span>

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct PlayerState;

// The cells the cartridge fills: 185 of the 78 x 3.
inline constexpr int kPlayerStateRomFilledCells = 185;

// One entry of the wrapper map: a cartridge address and its host wrapper
// (null when it has none).
struct PlayerStateWrapper {
    u32 address;
    StateEntry* wrapper;
};

// What one check runs over: the cartridge's cell table (Init, Main, Cleanup of
// each state object, 0 an empty cell), the image's three cells of a state
// object (null when the object is not there: no cell is filled), and the
// wrapper map sorted by address, and the number of cells the cartridge fills.
struct PlayerStateCellsInput {
    std::span<const u32[3]> rom;
    StateMemberFn* (*cells_of)(u32 index);
    std::span<const PlayerStateWrapper> map;
    int rom_fills;
};

// For each state object and cell, an empty cell where the cartridge has an
// address prints "[pmf3] Player state object %d cell %d: the ROM fills it with
// %08x, the sinit left it null here; left null" and counts as null; a filled
// cell must hold the cartridge's address with no adjustment and have a
// wrapper, and then gets the wrapper; anything else prints "FATAL: Player
// state object %d cell %d holds %08x/%d, the ROM's table says %08x/0 -- WRONG
// BYTES" and aborts. Seated and null cells must add up to the cells the
// cartridge fills, else "FATAL: seated %d Player state cells and found %d
// null, the ROM fills %d" and abort.
void player_state_cells_seat(const PlayerStateCellsInput& input);
// The check over the game's own state objects, table and map, once a process
// (a second call does nothing).
void player_state_cells_check();

// ---- What the check reads of the Player's state machine and state hosting
// (src/player) ----

// The cartridge's cell table, one row per state object.
std::span<const u32[3]> player_state_rom_cells();
// The state object of an index (three cells, Init, Main, Cleanup), null for an
// index above 77.
PlayerState* player_state_object_by_index(u32 index);
// The wrapper map, sorted by address (ascending).
std::span<const PlayerStateWrapper> player_state_wrapper_map();
