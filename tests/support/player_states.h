// The Player's 78 state objects as a test's cartridge holds them, and the
// state-object index table that numbers them, bound under player.state_index
// from before the program's first test to its end: a test program that
// includes this header runs its Players on them. Their cells are empty (the
// state-cell check leaves them so) until a test fills them.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/player_state_cells.h"
#include "src/player/player_record_types.h"
#include "tests/support/game_data_fixture.h"

struct TestPlayerStates {
    PlayerState objects[kPlayerStateObjects] = {};
    P32<PlayerState> index[kPlayerStateObjects];
    TestGameData data;

    TestPlayerStates() {
        for (u32 i = 0; i < kPlayerStateObjects; ++i) index[i] = &objects[i];
        data.bind("player.state_index", index);
    }
};

inline TestPlayerStates& test_player_states() {
    static TestPlayerStates states;
    return states;
}
inline TestPlayerStates& g_bound_player_states = test_player_states();
