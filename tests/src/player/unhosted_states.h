// States whose cells have no host body yet, found in the generated table, so
// that the hosting tests keep reaching the unhosted path however many bodies
// the later groups build.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "src/player/player.h"

enum class StateCells { kInitAndMain, kAllThree };

// Whether the cell (0 Init, 1 Main, 2 Cleanup) of a state holds an address
// without a host body.
inline bool cell_unhosted(PlayerStateId s, int cell) {
    const u32 a = kPlayerStateRomCells[s][cell];
    return a != 0 && player_state_body(a) == nullptr;
}

// The first state, none of `besides`, whose Init and Main (and Cleanup with
// kAllThree) are all unhosted and are no other state's cells.
inline PlayerStateId unhosted_state(StateCells cells, std::initializer_list<PlayerStateId> besides = {}) {
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        const auto s = PlayerStateId(i);
        bool skip = false;
        for (PlayerStateId b : besides) skip |= b == s;
        if (skip || !cell_unhosted(s, 0) || !cell_unhosted(s, 1)) continue;
        if (cells == StateCells::kAllThree && !cell_unhosted(s, 2)) continue;
        bool shared = false;
        for (u32 j = 0; j < kPlayerStateObjects; ++j)
            for (int c = 0; c < 3 && j != i; ++c)
                for (int k = 0; k < 3; ++k) shared |= kPlayerStateRomCells[i][k] != 0 && kPlayerStateRomCells[j][c] == kPlayerStateRomCells[i][k];
        if (!shared) return s;
    }
    return PlayerStateId(0xFFFF);
}

// The first state, none of `besides`, whose Init holds an address without a
// host body that is no other state's cell.
inline PlayerStateId unhosted_init_state(std::initializer_list<PlayerStateId> besides = {}) {
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        const auto s = PlayerStateId(i);
        bool skip = !cell_unhosted(s, 0);
        for (PlayerStateId b : besides) skip |= b == s;
        for (u32 j = 0; j < kPlayerStateObjects && !skip; ++j)
            for (int c = 0; c < 3; ++c) skip |= j != i && kPlayerStateRomCells[j][c] == kPlayerStateRomCells[i][0];
        if (!skip) return s;
    }
    return PlayerStateId(0xFFFF);
}

// The dispatcher's line for an unhosted address.
inline std::string unhosted_line(u32 address) {
    char line[64];
    std::snprintf(line, sizeof line, "  [state] unhosted state fn 0x%08x (no-op)\n", address);
    return line;
}
